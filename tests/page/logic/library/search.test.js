// Search and title matching as pure functions over the page state, under the
// locale the page resolves when the engine reports "C" (LANG=C.UTF-8): the
// search folding and its typo-tolerant fallback, the filters, the sorts, the
// groups by series and author, and the title key.

import assert from 'node:assert/strict';
import { test } from 'node:test';

// The engine's navigator under LANG=C.UTF-8, before any collator is made.
Object.defineProperty(globalThis, 'navigator', { value: { language: 'C' }, configurable: true, writable: true });

const { fold_search_text, query_words } = await import('../../../../web/library/search_fold.js');
const { word_near_token, loose_words_match } = await import('../../../../web/library/loose_match.js');
const { book_matches_query, book_passes_filter, fuzzy_search_on } = await import('../../../../web/library/book_search.js');
const { sort_books } = await import('../../../../web/library/book_sort.js');
const { author_names, build_groups } = await import('../../../../web/library/book_groups.js');
const { title_match_key } = await import('../../../../web/core/title_match_key.js');
const { state } = await import('../../../../web/core/page_state.js');

let next_id = 0;
function book(fields) {
  next_id += 1;
  return {
    id: `/books/${next_id}`,
    title: '',
    author: '',
    series: '',
    order: '',
    files: [{ path: `/books/${next_id}/a.mp3`, rel: 'a.mp3', dur: 600, start: 0 }],
    dur: 600,
    ...fields,
  };
}

function use_library(books, { query = '', pc = [], progress = {}, filter = 'all', sort = 'lib' } = {}) {
  state.library_books = books;
  state.books_by_id = new Map(books.map((b) => [b.id, b]));
  state.pc_books = pc;
  state.progress_map = Object.assign(Object.create(null), progress);
  state.search_query = query.trim().toLowerCase();
  state.library_filter = filter;
  state.library_sort = sort;
  state.current_book = null;
}

const titles = (books) => books.map((b) => b.title);

test('folding: lower case, marks off, the 28 ignored characters deleted', () => {
  const rows = [
    ['Café', 'cafe'],
    ['CAFÉ', 'cafe'],
    ['Ørsted Straße Æsir', 'ørsted straße æsir'],
    ['Spider-Man', 'spiderman'],
    ['J.R.', 'jr'],
    [`'\u2019\u2018\`"\u201c\u201d.,!?-\u2013\u2014_()[]&/:;+#*%~`, ''],
    ['a$b=c', 'a$b=c'],
    ['Tab\there', 'tab\there'],
    [null, ''],
    [undefined, ''],
    [42, '42'],
  ];
  for (const [text, folded] of rows) assert.equal(fold_search_text(text), folded, String(text));
  assert.deepEqual(query_words('  Ab   Quill-feather '), ['ab', 'quillfeather']);
  assert.deepEqual(query_words('-- ...'), []);
});

test('word_near_token: tolerance by length, the window, swaps, prefixes', () => {
  const rows = [
    ['lnatern', 'lantern', true, 'one swap within 1'],
    ['lantern', 'lantern', true, 'equal'],
    ['lantarz', 'lantern', false, '7 characters allow one edit'],
    ['lantarnz', 'lanterns', true, '8 characters allow two edits'],
    ['lantxrnzz', 'lanterns', false, 'three edits'],
    ['lamtern', 'lanterns', true, 'the start of a longer token'],
    ['lantern', 'lanternsandmore', true, 'only the window of the token counts'],
    ['spiderman', 'spider', false, 'token too short for the window'],
    ['abcd', 'abc', true, 'one deletion'],
    ['abcd', 'xbcd', true, 'one substitution'],
    ['abcd', 'bacd', true, 'one swap at the start'],
    ['abcd', 'badc', false, 'two swaps'],
    ['abcd', 'zzzz', false, 'a row over the tolerance stops'],
    ['a'.repeat(40) + 'b', 'a'.repeat(41), true, 'a word longer than any before'],
    ['a'.repeat(38) + 'bcd', 'a'.repeat(41), false, 'three edits in a long word'],
    ['lnatern', 'lantern', true, 'short again after a long one'],
  ];
  for (const [word, token, near, why] of rows) assert.equal(word_near_token(word, token), near, `${word}/${token}: ${why}`);
  assert.equal(loose_words_match(['cta'], 'cat'), false, 'short words only match exactly');
  assert.equal(loose_words_match(['cat'], 'a cat'), true);
  assert.equal(loose_words_match(['lnatern', 'road'], 'the lantern road'), true);
  assert.equal(loose_words_match(['lnatern', 'raod'], 'the lantern road'), true);
  assert.equal(loose_words_match(['lnatern', 'xyzw'], 'the lantern road'), false);
});

// Plain edit distance with swaps of neighbours, from the word to every
// prefix of the token (no window, no early stop): what the fast test must
// agree with.
function near_by_plain_distance(word, token) {
  const k = word.length >= 8 ? 2 : 1;
  const d = Array.from({ length: word.length + 1 }, (_, i) => Array.from({ length: token.length + 1 }, (_, j) => (i ? (j ? 0 : i) : j)));
  for (let i = 1; i <= word.length; i++) {
    for (let j = 1; j <= token.length; j++) {
      d[i][j] = Math.min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (word[i - 1] === token[j - 1] ? 0 : 1));
      if (i > 1 && j > 1 && word[i - 1] === token[j - 2] && word[i - 2] === token[j - 1]) d[i][j] = Math.min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[word.length].some((v, j) => j >= word.length - k && j <= word.length + k && v <= k);
}

test('word_near_token agrees with a plain edit distance on random words', () => {
  let seed = 7;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const letters = 'aabceilnorst\u00e9\u00f8\u0101';
  const text = (length) => Array.from({ length }, () => letters[random(letters.length)]).join('');
  let near = 0;
  for (let n = 0; n < 20000; n++) {
    const word = text(1 + random(10));
    const token = random(3) ? text(1 + random(12)) : word.slice(0, random(word.length + 1)) + text(random(3));
    const expected = near_by_plain_distance(word, token);
    assert.equal(word_near_token(word, token), expected, `${word} / ${token}`);
    if (expected) near += 1;
  }
  assert.ok(near > 1000, `only ${near} near pairs`);
});

test('search: every case of the matching rules', () => {
  const rows = [
    // name, library, PC books, query, titles that match
    ['initials across punctuation', [{ title: 'Owls', author: 'A.B. Quillfeather' }, { title: 'Other' }], [],
      'ab quillfeather', ['Owls']],
    ['accent-blind one way', [{ title: 'Café' }, { title: 'Tea' }], [], 'cafe', ['Café']],
    ['accent-blind the other way', [{ title: 'Cafe' }, { title: 'Tea' }], [], 'café', ['Cafe']],
    ['words inside a hyphenated word', [{ title: 'Spider-Man' }, { title: 'Bat' }], [], 'spider man', ['Spider-Man']],
    ['one word never spans a blank, even loosely', [{ title: 'Spider Man' }], [], 'spiderman', []],
    ['words in any order and any field', [{ title: 'Road', author: 'Ann Lee', series: 'Lanterns' }], [],
      'lanterns lee road', ['Road']],
    ['no word spans two fields', [{ title: 'Lan', author: 'tern' }], [], 'lantern', []],
    ['typo mode when nothing matches exactly', [{ title: 'The Lantern Road' }, { title: 'Owls' }], [],
      'lnatern', ['The Lantern Road']],
    ['an exact match anywhere keeps the mode exact', [{ title: 'The Lantern Road' }, { title: 'Lnatern Tales' }], [],
      'lnatern', ['Lnatern Tales']],
    ['words under 4 characters never match loosely', [{ title: 'cat' }], [], 'cta', []],
    ['8 characters: two substitutions', [{ title: 'Lanterns' }], [], 'lantarnz', ['Lanterns']],
    ['7 characters: one edit only', [{ title: 'Lantern' }], [], 'lantarz', []],
    ['a loose word matches the start of a longer token', [{ title: 'Lanterns' }], [], 'lamtern', ['Lanterns']],
    ['punctuation alone has no words', [{ title: 'A' }, { title: 'B' }], [], '--', ['A', 'B']],
    ['an exact match on the PC only keeps the mode exact', [{ title: 'The Lantern Road' }],
      [{ title: 'Lnatern', author: '', series: '' }], 'lnatern', []],
    ['empty query', [{ title: 'A' }], [], '', ['A']],
    ['blanks only', [{ title: 'A' }], [], '   ', ['A']],
    ['a field that is null', [{ title: 'Owl', author: null, series: null }], [], 'owl', ['Owl']],
  ];
  for (const [name, library, pc, query, expected] of rows) {
    use_library(library.map(book), { query, pc });
    assert.deepEqual(titles(state.library_books.filter(book_matches_query)), expected, name);
  }
});

test('the typo mode is worked out again when the query or a count changes', () => {
  const road = book({ title: 'The Lantern Road' });
  use_library([road], { query: 'lnatern' });
  assert.equal(fuzzy_search_on(), true);
  state.library_books = [road, book({ title: 'Lnatern' })];
  assert.equal(fuzzy_search_on(), false, 'one more library book');
  state.pc_books = [{ title: 'x' }];
  state.library_books = [road];
  assert.equal(fuzzy_search_on(), true, 'the PC list changed');
  state.library_books = [book({ title: 'Lnatern' })];
  assert.equal(fuzzy_search_on(), false, 'a reload: the same count, other titles');
  state.search_query = '';
  assert.equal(fuzzy_search_on(), false, 'no words');
});

test('filters: listening, not started, finished', () => {
  const fresh = book({ title: 'fresh' });
  const five = book({ title: 'at 5 s' });
  const six = book({ title: 'at 5.01 s' });
  const marked = book({ title: 'mark at 0' });
  const done = book({ title: 'finished at 0' });
  const second_file = book({
    title: 'second file',
    files: [{ rel: 'a.mp3', start: 0, dur: 3 }, { rel: 'B.mp3', start: 3, dur: 600 }],
  });
  const progress = {
    [five.id]: { rel: 'a.mp3', t: 5 },
    [six.id]: { rel: 'a.mp3', t: 5.01 },
    [marked.id]: { rel: 'a.mp3', t: 0, marks: [{ rel: 'a.mp3', t: 0 }] },
    [done.id]: { rel: 'a.mp3', t: 0, fin: true },
    [second_file.id]: { rel: 'b.MP3', t: 2.5 },
  };
  const library = [fresh, five, six, marked, done, second_file];
  const rows = [
    ['all', ['fresh', 'at 5 s', 'at 5.01 s', 'mark at 0', 'finished at 0', 'second file']],
    ['on', ['at 5.01 s', 'mark at 0', 'second file']],
    ['new', ['fresh', 'at 5 s']],
    ['done', ['finished at 0']],
  ];
  for (const [filter, expected] of rows) {
    use_library(library, { progress, filter });
    assert.deepEqual(titles(library.filter(book_passes_filter)), expected, filter);
  }
  use_library(library, { progress, filter: 'on', query: 'second' });
  assert.deepEqual(titles(library.filter(book_passes_filter)), ['second file'], 'search and filter together');
});

test('sorts under the locale the page resolves from "C"', () => {
  const rows = [
    ['title: one leading article, any case, with its one blank',
      'title', [{ title: 'Owl' }, { title: 'Zebra' }, { title: 'The Owl' }, { title: 'A-Team' }, { title: 'an Owl' },
        { title: 'Apple' }],
      ['A-Team', 'Apple', 'Owl', 'The Owl', 'an Owl', 'Zebra']],
    ['title: numbers by value, case ignored and stable',
      'title', [{ title: 'owl' }, { title: 'Book 10' }, { title: 'Owl' }, { title: 'Book 2' }, { title: 'book 1' }],
      ['book 1', 'Book 2', 'Book 10', 'owl', 'Owl']],
    ['title: accents ignored',
      'title', [{ title: 'Emile' }, { title: 'Ébène' }, { title: 'Dune' }],
      ['Dune', 'Ébène', 'Emile']],
    ['author: no author first, as "~"; ties by order, numeric',
      'author', [{ title: 'b10', author: 'Bo', order: '10' }, { title: 'none', author: '' },
        { title: 'b2', author: 'bo', order: '2' }, { title: 'ann', author: 'Ann' }, { title: 'b1.5', author: 'Bo', order: '1.5' }],
      ['none', 'ann', 'b1.5', 'b2', 'b10']],
    ['long: longest first, a missing length as 0',
      'long', [{ title: 'short', dur: 60 }, { title: 'none', dur: null }, { title: 'long', dur: 9000 }, { title: 'nan', dur: undefined }],
      ['long', 'short', 'none', 'nan']],
    ['lib: library order',
      'lib', [{ title: 'b' }, { title: 'a' }], ['b', 'a']],
    ['an unknown sort: library order',
      'nope', [{ title: 'b' }, { title: 'a' }], ['b', 'a']],
  ];
  for (const [name, sort, library, expected] of rows) {
    const books = library.map(book);
    use_library(books, { sort });
    const before = titles(books);
    assert.deepEqual(titles(sort_books(books)), expected, name);
    assert.deepEqual(titles(books), before, `${name}: the input is left alone`);
  }

  const a = book({ title: 'a', order: '10' });
  const b = book({ title: 'b', order: '2' });
  const c = book({ title: 'c' });
  const d = book({ title: 'd', order: '1' });
  use_library([a, b, c, d], {
    sort: 'recent',
    progress: { [a.id]: { at: 500 }, [b.id]: { at: 500 }, [c.id]: { at: 900 } },
  });
  assert.deepEqual(titles(sort_books([a, b, c, d])), ['c', 'b', 'a', 'd'], 'recent: newest first, ties by order');
});

test('author names: commas, ampersands and " and "', () => {
  const rows = [
    ['Ann Lee & Bo Park', ['Ann Lee', 'Bo Park']],
    ['Ann Lee and Bo Park', ['Ann Lee', 'Bo Park']],
    ['Ann Lee, Bo Park', ['Ann Lee', 'Bo Park']],
    ['Ann Lee AND Bo Park', ['Ann Lee AND Bo Park']],
    ['Ann Lee  ,   Bo Park&Cy', ['Ann Lee', 'Bo Park', 'Cy']],
    ['Ann Lee,, & ', ['Ann Lee']],
    ['  Ann Lee', ['  Ann Lee']],
    ['Andrea Sand', ['Andrea Sand']],
    ['', []],
    [null, []],
  ];
  for (const [author, names] of rows) assert.deepEqual(author_names(author), names, String(author));
});

test('groups: names, order, search', () => {
  const series = (name, extra = {}) => book({ title: `${name} ${next_id}`, series: name, ...extra });
  const p2 = series('Part 2');
  const p10 = series('Part 10');
  const p2b = series('Part 2');
  const loose = book({ title: 'loose' });
  const names = (groups) => groups.map((g) => `${g.name}:${g.books.length}`);

  const rows = [
    ['series, library order: first appearance', 'series', 'lib', '', ['Part 2:2', 'Part 10:1']],
    ['series by name: no numeric order', 'series', 'title', '', ['Part 10:1', 'Part 2:2']],
    ['series by author sort: by name', 'series', 'author', '', ['Part 10:1', 'Part 2:2']],
    ['series, most books', 'series', 'long', '', ['Part 2:2', 'Part 10:1']],
    ['series, recently played', 'series', 'recent', '', ['Part 10:1', 'Part 2:2']],
    ['a kept group lists all its books', 'series', 'lib', p2b.title, ['Part 2:2']],
    ['no group matches', 'series', 'lib', 'nothing here', []],
  ];
  for (const [name, kind, sort, query, expected] of rows) {
    use_library([p2, p10, p2b, loose], { sort, query, progress: { [p10.id]: { at: 9 }, [p2.id]: { at: 3 } } });
    assert.deepEqual(names(build_groups(kind)), expected, name);
  }

  const one = book({ title: 'one', author: 'Ann Lee & Bo Park' });
  const two = book({ title: 'two', author: 'Bo Park' });
  const three = book({ title: 'three', author: 'ann lee' });
  const rows_authors = [
    ['authors always by name; case kept apart, equal names in first order', 'lib', ['Ann Lee:1', 'ann lee:1', 'Bo Park:2']],
    ['authors, most books', 'long', ['Bo Park:2', 'Ann Lee:1', 'ann lee:1']],
  ];
  for (const [name, sort, expected] of rows_authors) {
    use_library([one, two, three], { sort });
    assert.deepEqual(names(build_groups('authors')), expected, name);
  }
  use_library([one, two, three]);
  assert.deepEqual(build_groups('authors').find((g) => g.name === 'Bo Park').books.map((b) => b.title), ['one', 'two']);
});

test('title_match_key', () => {
  const rows = [
    ['The Lantern Road (Unabridged)', 'lantern road'],
    ['Lantern Road: Book 2 [Dramatized]', 'lantern road book 2'],
    ["Tom's Lantern", 'toms lantern'],
    ['Tom\u2019s Lantern', 'toms lantern'],
    ['Café Nights', 'caf nights'],
    ['A Tale (part [one) of } Two', 'tale of two'],
    ['An Abridged Audiobook', ''],
    ['Open ( bracket', 'open bracket'],
    ['  THE   END  ', 'end'],
    ['', ''],
    [null, ''],
  ];
  for (const [title, key] of rows) assert.equal(title_match_key(title), key, String(title));
});

test('a sort works out each book\'s key once, not at every comparison', () => {
  for (const [sort, field] of [['title', 'title'], ['author', 'author'], ['author', 'order'], ['recent', 'order'], ['long', 'dur']]) {
    const reads = { count: 0 };
    const books = [];
    for (let i = 0; i < 200; i++) {
      const b = book({ title: `Book ${(i * 37) % 200}`, author: `Author ${i % 7}`, order: String(i % 3) });
      const value = field === 'dur' ? (i * 13) % 50 : b[field];
      Object.defineProperty(b, field, { get() { reads.count += 1; return value; }, enumerable: true });
      books.push(b);
    }
    use_library(books, { sort });
    sort_books(books);
    assert.ok(reads.count <= 2 * books.length, `${sort}: ${field} read ${reads.count} times for ${books.length} books`);
  }
});
