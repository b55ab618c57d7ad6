// The library view as the real library piece draws it into #libbody: the
// welcome screen, the chips row, the shelves and cards, the group cards and
// pages, the scan bar, the empty texts, and hostile texts in every field.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { cards, make_book, open_library, place } from '../../harness/books.js';
import { fail, held } from '../../harness/fake_bridge.js';
import { HOSTILE, expect_no_injection, expect_shows, hostile_book } from '../../harness/injection.js';

const text = (el) => (el ? el.textContent : null);

async function redraw(page, change) {
  change(page.modules.state);
  page.modules.library_part.render_library();
  await page.settle();
}

test('welcome screen: suggestions, the pick button, and its texts', async () => {
  const rows = [
    ['two suggestions', ['/home/r/Audiobooks', '/home/r/Music/Audiobooks'], ['USE /home/r/Audiobooks', 'USE /home/r/Music/Audiobooks'], 'big alt'],
    ['none', [], [], 'big'],
    ['suggest_roots fails', fail('no home'), [], 'big'],
  ];
  for (const [name, suggestions, buttons, pick_class] of rows) {
    const page = await open_library({ roots: [], answers: { suggest_roots: suggestions } });
    const welcome = page.$('#libbody > .welcome > .box');
    assert.ok(welcome, name);
    assert.deepEqual([...welcome.children].map((e) => e.tagName.toLowerCase() + '.' + (e.getAttribute('class') || '')),
      ['svg.logo', 'h1.', 'p.', 'div.opts'], name);
    assert.equal(text(welcome.querySelector('h1')), 'Where are your audiobooks?');
    assert.equal(text(welcome.querySelector('p')), 'Pick the folder that holds them. Every folder of audio files inside ' +
      'it becomes a book; folders of books become a series. Your places from Smart AudioBook Player are picked up automatically.');
    assert.deepEqual(page.$$('.opts [data-root]').map(text), buttons, name);
    assert.deepEqual(page.$$('.opts [data-root]').map((b) => b.className), buttons.map(() => 'big'), name);
    assert.equal(page.$('.opts > :last-child').id, 'pickroot');
    assert.equal(text(page.$('#pickroot')), 'PICK A FOLDER...');
    assert.equal(page.$('#pickroot').className, pick_class, name);
    assert.equal(page.$('#side').classList.contains('hidden'), true, 'no book opened');
    assert.deepEqual(page.errors, []);
  }
});

test('welcome screen: each drawing asks again; a folder, a book or a joined PC leave it', async () => {
  const page = await open_library({ roots: [] });
  const asked = () => page.bridge.names().filter((n) => n === 'suggest_roots').length;
  const first = asked();
  assert.ok(first >= 1);
  await redraw(page, () => {});
  assert.equal(asked(), first + 1);
  const rows = [
    ['a folder', (s) => { s.library_roots = ['/lib']; }],
    ['a book', (s) => { s.library_books = [make_book('a')]; }],
    ['a joined PC', (s) => { s.pc_status = { joined: true }; }],
  ];
  for (const [name, change] of rows) {
    await redraw(page, (s) => {
      s.library_roots = [];
      s.library_books = [];
      s.pc_status = null;
    });
    assert.ok(page.$('.welcome'), name);
    await redraw(page, change);
    assert.equal(page.$('.welcome'), null, name);
    assert.ok(page.$('#libbody > .chips'), name);
  }
});

test('a late suggest_roots reply never covers a newer drawing', async () => {
  const page = await open_library({ roots: [], answers: { suggest_roots: held() } });
  assert.equal(page.$('.welcome'), null, 'nothing until the reply');
  await redraw(page, (s) => {
    s.library_roots = ['/lib'];
  });
  assert.ok(page.$('.chips'));
  for (const call of page.bridge.open('suggest_roots')) call.resolve(['/home/r/Audiobooks']);
  await page.settle();
  assert.equal(page.$('.welcome'), null);
  assert.ok(page.$('.chips'), 'the browsing view stays');

  // Two welcome drawings: only the newer one's reply fills the screen.
  await redraw(page, (s) => {
    s.library_roots = [];
  });
  await redraw(page, () => {});
  const [older, newer] = page.bridge.open('suggest_roots');
  newer.resolve(['/new']);
  await page.settle();
  older.resolve(['/old']);
  await page.settle();
  assert.deepEqual(page.$$('[data-root]').map(text), ['USE /new']);
});

test('empty texts and counts', async () => {
  const owl = make_book('owl', { title: 'Owl', author: 'Ann' });
  const rows = [
    ['folders but no books', { books: [] }, () => {}, 'No books found yet in your library folders.Settings (the gear) \u2192 ADD FOLDER.', '0 books'],
    ['library fails, folders listed', { books: [], answers: { library: fail('broken') } }, () => {},
      'No books found yet in your library folders.Settings (the gear) \u2192 ADD FOLDER.', '0 books'],
    ['a search that matches nothing', { books: [owl] }, (s) => { s.search_query = 'zebra'; }, 'No books match.', '0 books'],
    ['a filter that matches nothing', { books: [owl] }, (s) => { s.library_filter = 'done'; }, 'No books match.', '0 books'],
    ['no series', { books: [owl] }, (s) => { s.library_filter = 'series'; },
      'No series found. A folder holding two or more book folders becomes a series.', '0 series'],
    ['no authors', { books: [make_book('x')] }, (s) => { s.library_filter = 'authors'; }, 'No authors found.', '0 authors'],
  ];
  for (const [name, options, change, empty, count] of rows) {
    const page = await open_library(options);
    await redraw(page, change);
    assert.equal(text(page.$('.shelves > .empty')), empty, name);
    assert.equal(text(page.$('.chips .count')), count, name);
  }
  const page = await open_library({ books: [owl] });
  assert.equal(page.$('.shelves .empty'), null);
  assert.equal(text(page.$('.chips .count')), '1 book');
  await redraw(page, (s) => {
    s.library_filter = 'authors';
  });
  assert.equal(text(page.$('.chips .count')), '1 author');
});

test('chips and the sort menu, in library and group mode', async () => {
  const page = await open_library({ books: [make_book('a')], storage: { 'books.sort': '"author"', 'books.filter': '"on"' } });
  const chips = page.$$('.chips .chip');
  assert.deepEqual(chips.map((c) => [c.getAttribute('data-f'), text(c), c.classList.contains('on')]), [
    ['all', 'ALL', false], ['on', 'LISTENING', true], ['new', 'NOT STARTED', false], ['done', 'FINISHED', false],
    ['series', 'SERIES', false], ['authors', 'AUTHORS', false],
  ]);
  const chips_row = page.$('#libbody > .chips');
  assert.deepEqual([...chips_row.children].map((e) => e.tagName.toLowerCase()), ['button', 'button', 'button', 'button',
    'button', 'button', 'span', 'select']);
  const menu = page.$('#sortby');
  assert.equal(menu.title, 'Sort');
  const options = () => [...page.$('#sortby').options].map((o) => `${o.value}:${o.textContent}${o.hasAttribute('selected') ? '*' : ''}`);
  assert.deepEqual(options(), ['lib:Library order', 'title:Title', 'author:Author*', 'recent:Recently played', 'long:Longest']);
  await redraw(page, (s) => {
    s.library_filter = 'series';
  });
  assert.deepEqual(options(), ['lib:Library order', 'title:Name', 'recent:Recently played', 'long:Most books'],
    'no author sort in group mode, and the stored one marks nothing');
  assert.deepEqual([...page.$('#libbody').children].map((e) => e.id || e.className), ['chips', 'scanbar', 'shelves']);
});

test('default shelves: continue listening, loose books, series in order', async () => {
  const started = [];
  const progress = {};
  for (let i = 0; i < 14; i++) {
    const b = make_book(`s${i}`, { title: `started ${i}` });
    started.push(b);
    progress[b.id] = place(b, 60, { at: 1000 + i });
  }
  const finished = make_book('fin', { title: 'finished newest', series: 'Saga', order: '2' });
  progress[finished.id] = place(finished, 60, { at: 99999, fin: true });
  const saga1 = make_book('saga1', { title: 'Saga one', series: 'Saga', order: '1', dur: 3600 });
  const other = make_book('other', { title: 'Other one', series: 'Other' });
  const no_at = make_book('noat', { title: 'no at' });
  progress[no_at.id] = place(no_at, 60, { at: undefined });
  const books = [finished, ...started.slice(0, 7), other, saga1, ...started.slice(7), no_at];
  const page = await open_library({ books, progress });

  const shelves = page.$$('.shelves > .shelf');
  const heads = shelves.map((s) => text(s.querySelector('h2')));
  assert.deepEqual(heads, ['Continue listening', 'Books 15 books · 2h 30mHIDE', 'Saga 2 books · 1 finished · 1h 10mHIDE',
    'Other 1 book · 10mHIDE']);
  const row = shelves[0].querySelector('.row-scroll');
  assert.ok(row, 'continue listening scrolls sideways');
  const continuing = [...row.querySelectorAll('.card .t')].map(text);
  assert.equal(continuing.length, 12, 'at most 12');
  assert.deepEqual(continuing, Array.from({ length: 12 }, (_, i) => `started ${13 - i}`), 'newest first, finished left out');
  assert.equal(shelves[0].querySelector('h2').hasAttribute('data-shelf'), false);
  assert.equal(row.querySelectorAll('.num').length, 0);

  const books_shelf = shelves[1];
  assert.equal(books_shelf.querySelector('h2').getAttribute('data-shelf'), 'Books');
  assert.equal(books_shelf.querySelectorAll('.num').length, 0, 'the Books shelf has no numbers');
  assert.deepEqual([...books_shelf.querySelectorAll('.t')].map(text),
    [...started.slice(0, 7), ...started.slice(7), no_at].map((b) => b.title), 'library order');
  const saga = shelves[2];
  assert.deepEqual([...saga.querySelectorAll('.card')].map((c) => `${text(c.querySelector('.num'))} ${text(c.querySelector('.t'))}`),
    ['1 finished newest', '2 Saga one'], 'numbered by place in library order, not by order');
  assert.deepEqual(page.$$('.shelf h2 .tw').map(text), ['HIDE', 'HIDE', 'HIDE']);
});

test('a folded shelf keeps its head; a series named "Books" folds with the Books shelf', async () => {
  const a = make_book('a', { title: 'loose' });
  const b = make_book('b', { title: 'named', series: 'Books' });
  const page = await open_library({ books: [a, b], storage: { 'books.collapsed': '{"Books":true,"Other":false}' } });
  const shelves = page.$$('.shelves > .shelf');
  assert.deepEqual(shelves.map((s) => text(s.querySelector('h2'))), ['Books 1 book · 10mSHOW', 'Books 1 book · 10mSHOW']);
  assert.deepEqual(shelves.map((s) => s.querySelector('.grid')), [null, null]);
  await redraw(page, (s) => {
    s.collapsed_shelves.Books = false;
  });
  assert.equal(page.$$('.num').length, 0, 'a series named Books is not numbered either');
});

test('book cards: badge, progress strip, second line', async () => {
  const progress = {};
  const make = (key, fields, record) => {
    const b = make_book(key, { title: key, ...fields });
    if (record) progress[b.id] = record(b);
    return b;
  };
  const books = [
    make('fresh', { author: 'Ann', series: 'S' }),
    make('series only', { series: 'Saga' }),
    make('quarter', {}, (b) => place(b, 150)),
    make('two files', { files: [{ path: '/x/1', rel: '1.mp3', dur: 100, start: 0 }, { path: '/x/2', rel: '2.mp3', dur: 200, start: 100 }], dur: 300 },
      (b) => ({ rel: '2.MP3', t: 50.5 })),
    make('over the end', { dur: 100 }, (b) => place(b, 250)),
    make('no length', { dur: null }, (b) => place(b, 30)),
    make('zero length', { dur: 0 }, (b) => place(b, 30)),
    make('done', {}, (b) => place(b, 600, { fin: true })),
    make('playing', {}, (b) => place(b, 10)),
  ];
  const page = await open_library({ books, progress, storage: { 'books.sort': '"title"' } });
  const card = (title) => page.$$('.card').find((c) => text(c.querySelector('.t')) === title);
  const look = (title) => {
    const c = card(title);
    const bar = c.querySelector('.prog i');
    return [text(c.querySelector('.badge')), bar ? bar.style.width : null, text(c.querySelector('.a'))];
  };
  const rows = [
    ['fresh', [null, null, 'Ann']],
    ['series only', [null, null, 'Saga']],
    ['quarter', [null, '25.0%', '']],
    ['two files', [null, '50.2%', '']],
    ['over the end', [null, '100.0%', '']],
    ['no length', [null, '0.0%', '']],
    ['zero length', [null, '0.0%', '']],
    ['done', ['FINISHED', null, '']],
    ['playing', [null, '1.7%', '']],
  ];
  for (const [title, expected] of rows) assert.deepEqual(look(title), expected, title);
  assert.equal(card('quarter').getAttribute('data-id'), '/lib/quarter');
  assert.deepEqual([...card('quarter').children].map((e) => e.className), ['cv', 't', 'a']);
  assert.deepEqual([...card('done').querySelector('.cv').children].map((e) => e.className || e.tagName), ['ph', 'IMG', 'badge']);

  // The book in the player: PLAYING or PAUSED by the element, even when finished.
  const { state } = page.modules;
  for (const [title, paused, badge] of [['playing', false, 'PLAYING'], ['playing', true, 'PAUSED'], ['done', false, 'PLAYING']]) {
    page.audio.paused = paused;
    await redraw(page, () => {
      state.current_book = state.books_by_id.get(`/lib/${title}`);
    });
    assert.equal(card(title).className, 'card cur', title);
    assert.equal(card(title).querySelector('.badge').className, 'badge now');
    assert.equal(text(card(title).querySelector('.badge')), badge, `${title} ${paused}`);
  }
  assert.equal(page.$$('.card.cur').length, 1);
});

test('the live position of the book in the player fills its strip; play and pause switch its badge', async () => {
  const book = make_book('live', { dur: 1000, files: [{ path: '/lib/live/1.mp3', rel: '1.mp3', dur: 1000, size: 1, start: 0 }] });
  const page = await open_library({
    books: [book],
    progress: { [book.id]: place(book, 100) },
    storage: { 'books.last': JSON.stringify(book.id) },
    parts: (m) => ({ player: m.player_part }),
  });
  const width = () => page.$('.card .prog i').style.width;
  const badge = () => page.$('.card.cur .badge.now').textContent;
  assert.equal(width(), '10.0%');
  assert.equal(badge(), 'PAUSED');
  page.audio.loaded({ duration: 1000 });
  page.audio.currentTime = 400;
  await redraw(page, () => {});
  assert.equal(width(), '40.0%', 'the live place, not the saved one');
  const card = page.$('.card.cur');
  page.audio.play();
  await page.settle();
  assert.equal(badge(), 'PLAYING');
  assert.equal(page.$('.card.cur'), card, 'switched without drawing again');
  page.audio.pause();
  await page.settle();
  assert.equal(badge(), 'PAUSED');
});

test('group cards and group pages', async () => {
  const progress = {};
  const s1 = make_book('s1', { title: 'One', series: 'Saga', author: 'Ann Lee', dur: 1800 });
  const s2 = make_book('s2', { title: 'Two', series: 'Saga', author: 'Annabel Lee', dur: 1800 });
  const s3 = make_book('s3', { title: 'Three', series: 'Saga', author: 'Ann Lee', dur: null });
  const x = make_book('x', { title: 'Loose', author: 'Bo' });
  progress[s1.id] = place(s1, 100, { fin: true });
  progress[s3.id] = place(s3, 100);
  const page = await open_library({ books: [s1, s2, s3, x], progress, storage: { 'books.filter': '"series"' } });
  const group = page.$('.card.grp');
  assert.equal(group.getAttribute('data-grp'), 'Saga');
  assert.equal(text(group.querySelector('.t')), 'Saga');
  assert.equal(text(group.querySelector('.a')), '3 books · 1 finished · 1 listening');
  assert.equal(text(group.querySelector('.badge')), '3');
  assert.equal(group.querySelector('.badge').getAttribute('style'), 'color:var(--acc)');
  assert.equal(group.querySelector('.prog i').getAttribute('style'), 'width:33.3%;background:var(--good)');
  assert.equal(group.querySelector('img').getAttribute('data-cover'), s3.id, 'the cover of the first listening book');
  assert.equal(text(page.$('.chips .count')), '1 series');

  const { state } = page.modules;
  const page_shape = () => ({
    head: text(page.$('h2.grphead')),
    back: text(page.$('h2.grphead [data-grpback]')),
    cards: page.$$('.grid .card').map((c) => `${text(c.querySelector('.num')) || '-'} ${text(c.querySelector('.t'))}`),
    count: text(page.$('.chips .count')),
  });
  await redraw(page, () => {
    state.open_group = 'Saga';
  });
  assert.deepEqual(page_shape(), {
    head: '\u2039 ALL SERIES Saga 3 books · 1h 0m', back: '\u2039 ALL SERIES', cards: ['1 One', '2 Two', '3 Three'], count: '4 books',
  });
  await redraw(page, () => {
    state.library_sort = 'title';
  });
  assert.deepEqual(page_shape().cards, ['- One', '- Three', '- Two'], 'sorted, without numbers');
  await redraw(page, () => {
    state.library_sort = 'lib';
    state.search_query = 'loose';
  });
  assert.deepEqual(page_shape(), {
    head: '\u2039 ALL SERIES Saga 3 books · 1h 0m', back: '\u2039 ALL SERIES', cards: ['1 One', '2 Two', '3 Three'], count: '1 book',
  }, 'a search that hides the whole group still shows all of it');

  await redraw(page, () => {
    state.search_query = 'zzz';
    state.library_filter = 'authors';
    state.open_group = 'Ann';
  });
  assert.deepEqual(page_shape(), {
    head: '\u2039 ALL AUTHORS Ann 3 books · 1h 0m', back: '\u2039 ALL AUTHORS', cards: ['- One', '- Two', '- Three'], count: '0 books',
  }, 'an author page that no built group holds takes every author text containing the name');
  await redraw(page, () => {
    state.search_query = '';
    state.open_group = 'Bo';
  });
  assert.equal(page_shape().head, '\u2039 ALL AUTHORS Bo 1 book · 10m');
});

test('scan bar texts', async () => {
  const rows = [
    ['first rescan, count unknown', { running: true, done: 0, total: 0, error: '' }, 'Looking through your books... 0/?', 'scanbar', '0%'],
    ['under way', { running: true, done: 3, total: 12, error: 'old' }, 'Looking through your books... 3/12', 'scanbar', '25%'],
    ['a third', { running: true, done: 1, total: 3, error: '' }, 'Looking through your books... 1/3', 'scanbar', `${100 / 3}%`],
    ['missing folders', { running: false, done: 0, total: 0, error: 'Not found: /gone' }, 'Not found: /gone', 'scanbar warn', null],
    ['all well', { running: false, done: 5, total: 5, error: '' }, null, null, null],
  ];
  for (const [name, scan, line, kind, width] of rows) {
    const page = await open_library({ books: [make_book('a')], answers: { scan_state: { rev: 0, imported: 0, ...scan } } });
    await page.settle();
    const bar = page.$('#scanbar > div');
    assert.equal(bar ? bar.className : null, kind, name);
    assert.equal(bar ? bar.firstChild.textContent : null, line, name);
    const fill = page.$('#scanbar .bar i');
    assert.equal(fill ? fill.style.width : null, width, name);
  }
});

test('hostile texts in every field of the library view', async () => {
  const bad = hostile_book();
  const loose = hostile_book({ id: `${HOSTILE.id}/2`, series: '' });
  const page = await open_library({
    books: [bad, loose],
    progress: { [bad.id]: place(bad, 100) },
    roots: [HOSTILE.path],
    answers: { scan_state: { running: false, done: 0, total: 0, rev: 0, imported: 0, error: HOSTILE.title } },
  });
  const { state } = page.modules;
  const check = (name) => {
    expect_no_injection(page);
    assert.deepEqual(page.errors, [], name);
  };
  expect_shows(page.$('#scanbar'), HOSTILE.title);
  const shelf_head = page.$$('h2[data-shelf]').find((h) => h.getAttribute('data-shelf') === HOSTILE.title);
  expect_shows(shelf_head, HOSTILE.title);
  const card = page.$$('.card').find((c) => c.getAttribute('data-id') === bad.id);
  expect_shows(card.querySelector('.t'), HOSTILE.title);
  expect_shows(card.querySelector('.a'), HOSTILE.title);
  expect_shows(card.querySelector('.ph'), HOSTILE.title);
  assert.equal(card.querySelector('img').getAttribute('data-cover'), bad.id);
  check('shelves');

  await redraw(page, () => {
    state.library_filter = 'series';
  });
  assert.equal(page.$('.card.grp').getAttribute('data-grp'), HOSTILE.title);
  expect_shows(page.$('.card.grp .t'), HOSTILE.title);
  check('group cards');
  await redraw(page, () => {
    state.open_group = HOSTILE.title;
  });
  expect_shows(page.$('h2.grphead'), HOSTILE.title);
  check('group page');
  await redraw(page, () => {
    state.library_filter = 'authors';
    state.search_query = 'img';
  });
  expect_shows(page.$('h2.grphead'), HOSTILE.title);
  check('author page');

  const welcome = await open_library({ roots: [], answers: { suggest_roots: [HOSTILE.path, HOSTILE.title] } });
  assert.deepEqual(welcome.$$('[data-root]').map((b) => b.getAttribute('data-root')), [HOSTILE.path, HOSTILE.title]);
  expect_shows(welcome.$$('[data-root]')[1], `USE ${HOSTILE.title}`);
  expect_no_injection(welcome);
});

test('names from files and tags are isolated from the text beside them', async () => {
  // A folder name holding a right-to-left override: shown isolated (a <bdi>
  // holding exactly the name), it cannot mirror the counts or the text after
  // it on the same line.
  const name = 'evil\u202egnp.mp3';
  const book = make_book('rlo', { title: `${name} Book`, author: `Ann ${name}`, series: name });
  const page = await open_library({ books: [book, make_book('other', { series: name })] });
  const { state } = page.modules;
  const isolated = (element, text, where) => {
    assert.ok(element, where);
    const bdi = element.querySelector('bdi');
    assert.ok(bdi, `${where}: the name is isolated`);
    assert.equal(bdi.textContent, text, where);
  };
  const card = page.$(`.card[data-id="${book.id}"]`);
  isolated(card.querySelector('.t'), `${name} Book`, 'the card title');
  isolated(card.querySelector('.a'), `Ann ${name}`, 'the card second line');
  isolated(card.querySelector('.ph'), `${name} Book`, 'the cover placeholder');
  const head = page.$$('h2[data-shelf]').find((h) => h.getAttribute('data-shelf') === name);
  isolated(head, name, 'the shelf head');
  assert.equal(head.querySelector('bdi').nextSibling.textContent, ' ', 'the counts stand outside the name');
  await redraw(page, () => {
    state.library_filter = 'series';
  });
  isolated(page.$('.card.grp .t'), name, 'the group card');
  await redraw(page, () => {
    state.open_group = name;
  });
  isolated(page.$('h2.grphead'), name, 'the group page head');
  assert.deepEqual(page.errors, []);
});
