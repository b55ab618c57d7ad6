// Loading the library and following a rescan: the three commands of a reload
// and their defaults, whose place wins for the book in the player, the player
// kept on its file when a rescan changed the book's files, the panel's book,
// and the scan poll with its texts and toasts.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { make_book, open_library, place } from '../harness/books.js';
import { fail, held, sequence } from '../harness/fake_bridge.js';

// Successive answers from now on, the last repeating (the bridge's own
// `sequence` counts the command's calls since the page started).
function replies(...list) {
  let n = 0;
  return () => list[Math.min(n++, list.length - 1)];
}
const plain = (value) => JSON.parse(JSON.stringify(value));

const SCAN = { running: false, done: 0, total: 0, file: '', rev: 0, imported: 0, books: 0, error: '' };
const scan = (fields) => ({ ...SCAN, ...fields });

// A stand-in for the player: opening logs, and a save sends the place as the
// player does: the `rel` of the loaded file of the current book and the
// element's time.
const player_parts = (log) => ({ state, call_background }) => ({
  player: {
    openBook: (book, play) => {
      log.push(`openBook ${book.id} ${play}`);
      state.current_book = book;
    },
    record_place_now: () => {
      const book = state.current_book;
      if (!book) return;
      const p = { rel: book.files[state.file_index].rel, t: window_audio_time };
      call_background('progress_set', { id: book.id, p }).catch(() => {});
    },
  },
});
const window_audio_time = 42.5;

test('a reload asks for the three at once; each failure gives its empty default', async () => {
  const a = make_book('a');
  const page = await open_library({ books: [a], answers: { library: held(), progress_all: held(), roots: held() } });
  assert.deepEqual(page.bridge.names(), ['plugin:event|listen', 'library', 'progress_all', 'roots']);
  page.bridge.open('library')[0].resolve([a]);
  page.bridge.open('progress_all')[0].reject('disk');
  await page.settle();
  assert.equal(page.$('#libbody').innerHTML, '', 'nothing applied before the last reply');
  page.bridge.open('roots')[0].resolve(['/lib']);
  await page.settle();
  const { state } = page.modules;
  assert.deepEqual(plain(state.library_books.map((b) => b.id)), ['/lib/a']);
  assert.equal(state.books_by_id.get('/lib/a').title, 'a');
  assert.deepEqual(plain(Object.keys(state.progress_map)), []);
  assert.deepEqual(plain(state.library_roots), ['/lib']);

  const rows = [
    ['library fails', { library: fail('x') }, [], ['/lib'], 'the empty text, not the welcome screen'],
    ['a reply of the wrong kind', { library: { not: 'a list' }, roots: 'nope', progress_all: [1] }, [], [], 'the welcome screen'],
  ];
  for (const [name, answers, books, roots, shows] of rows) {
    const other = await open_library({ books: [a], answers });
    assert.deepEqual(plain(other.modules.state.library_books), books, name);
    assert.deepEqual(plain(other.modules.state.library_roots), roots, name);
    assert.equal(!!other.$('.welcome'), shows === 'the welcome screen', name);
  }
});

test('whose place wins for the book in the player', async () => {
  const rows = [
    // name, element paused, page's record, stored record, expected entry, book opened again
    ['paused, the stored place is newer', true, { t: 10, at: 100 }, { t: 300, at: 200 }, { t: 300, at: 200 }, true],
    ['playing, the stored place is newer', false, { t: 10, at: 100 }, { t: 300, at: 200 }, { t: 10, at: 100 }, false],
    ['paused, the same at', true, { t: 10, at: 100 }, { t: 300, at: 100 }, { t: 10, at: 100 }, false],
    ['paused, the page\'s is newer', true, { t: 10, at: 300 }, { t: 300, at: 200 }, { t: 10, at: 300 }, false],
    ['paused, the stored one lacks at', true, { t: 10 }, { t: 300 }, { t: 10 }, false],
    ['paused, nothing stored', true, { t: 10, at: 100 }, undefined, { t: 10, at: 100 }, false],
    ['the page had no record', true, undefined, { t: 300, at: 1 }, { t: 300, at: 1 }, false],
  ];
  for (const [name, paused, mine, stored, expected, reopened] of rows) {
    const book = make_book('cur', { title: 'The Road' });
    const log = [];
    const page = await open_library({ books: [book], parts: player_parts(log) });
    const { state, library_part } = page.modules;
    state.current_book = state.books_by_id.get(book.id);
    if (mine) state.progress_map[book.id] = { rel: '01.mp3', ...mine };
    page.audio.paused = paused;
    page.bridge.answer('progress_all', stored ? { [book.id]: { rel: '01.mp3', ...stored } } : {});
    await library_part.reload_library();
    const entry = state.progress_map[book.id];
    assert.deepEqual(entry && plain({ t: entry.t, ...('at' in entry ? { at: entry.at } : {}) }), expected, name);
    assert.deepEqual(log, reopened ? ['openBook /lib/cur false'] : [], name);
    assert.equal(state.current_book, state.books_by_id.get(book.id), `${name}: the fresh record is current`);
    const toast = page.$('#toast');
    assert.equal(toast.classList.contains('on') ? toast.textContent : null, reopened ? 'Carried on from your phone: The Road' : null, name);
  }
});

test('a rescan that changed the files of the book in the player: the place stays on the loaded file', async () => {
  const file = (name, start, dur = 100, dir = '/lib/cur') => ({ path: `${dir}/${name}`, rel: name, dur, size: 1, start });
  const before = [file('01.mp3', 0), file('02.mp3', 100), file('03.mp3', 200)];
  const rows = [
    // name, files after the rescan, loaded file index after, current record fresh?
    ['unchanged', before, 1, true],
    ['a file added in front', [file('00.mp3', 0), file('01.mp3', 100), file('02.mp3', 200), file('03.mp3', 300)], 2, true],
    ['reordered', [file('02.mp3', 0), file('01.mp3', 100), file('03.mp3', 200)], 0, true],
    ['the folder moved: same rel, another path', [file('01.mp3', 0, 100, '/new'), file('02.mp3', 100, 100, '/new')], 1, true],
    ['the loaded file is gone', [file('01.mp3', 0), file('03.mp3', 100)], 1, false],
  ];
  for (const [name, files_after, index_after, fresh] of rows) {
    const log = [];
    const book = make_book('cur', { files: before, dur: 300 });
    const page = await open_library({ books: [book], parts: player_parts(log) });
    const { state, library_part } = page.modules;
    const old = state.books_by_id.get(book.id);
    state.current_book = old;
    state.file_index = 1;  // 02.mp3 is loaded
    state.progress_map[book.id] = { rel: '02.mp3', t: 42.5, at: 5 };
    page.audio.paused = false;
    page.bridge.answer('library', [make_book('cur', { files: files_after, dur: 100 * files_after.length })]);
    await library_part.reload_library();
    assert.equal(state.file_index, index_after, name);
    assert.equal(state.current_book === old, !fresh, `${name}: ${fresh ? 'the fresh record' : 'the old record'} is current`);
    page.bridge.reset();
    page.window.dispatchEvent(new page.window.Event('beforeunload'));  // a save of the place
    const saved = page.bridge.calls.find((c) => c.cmd === 'progress_set');
    assert.deepEqual(plain(saved.args.p), { rel: '02.mp3', t: 42.5 }, `${name}: the saved place names the loaded file`);
  }
});

test('a book that left the library stays in the player; the panel lets it go', async () => {
  const a = make_book('a');
  const b = make_book('b');
  const log = [];
  const page = await open_library({ books: [a, b], parts: player_parts(log) });
  const { state, library_part } = page.modules;
  const old_a = state.books_by_id.get(a.id);
  state.current_book = old_a;
  state.panel_book = old_a;
  page.audio.paused = false;
  page.bridge.answer('library', [make_book('b', { title: 'b again' })]);
  await library_part.reload_library();
  assert.equal(state.current_book, old_a, 'the old record stays current');
  assert.equal(state.panel_book, null);

  state.panel_book = state.books_by_id.get(b.id);
  page.bridge.answer('library', [make_book('b', { title: 'b once more' })]);
  await library_part.reload_library();
  assert.equal(state.panel_book.title, 'b once more', 'the panel shows the fresh record');
});

test('the scan poll: texts while a rescan runs, a reload when it ends, the imported toast', async () => {
  const book = make_book('a');
  const page = await open_library({
    books: [book],
    answers: {
      scan_state: sequence(
        scan({ running: true, done: 0, total: 0, rev: 4 }),
        scan({ running: true, done: 3, total: 10, rev: 4 }),
        scan({ running: false, done: 10, total: 10, rev: 5, imported: 1 }),
      ),
    },
  });
  const scans = () => page.bridge.names().filter((n) => n === 'scan_state').length;
  const reloads = () => page.bridge.names().filter((n) => n === 'library').length;
  const bar = () => page.$('#scanbar').textContent;
  assert.equal(scans(), 1);
  assert.equal(reloads(), 2, 'the first reply always reloads');
  assert.equal(bar(), 'Looking through your books... 0/?');
  await page.advance(699);
  assert.equal(scans(), 1);
  await page.advance(1);
  assert.equal(scans(), 2);
  assert.equal(reloads(), 2, 'the same rev: no reload');
  assert.equal(bar(), 'Looking through your books... 3/10');
  assert.equal(page.$('#scanbar .bar i').style.width, '30%');
  await page.advance(700);
  assert.equal(reloads(), 3);
  assert.equal(bar(), '');
  assert.equal(page.$('#toast').textContent, 'Picked up your place in 1 book from Smart AudioBook Player');
  await page.advance(5000);
  assert.equal(scans(), 3, 'the loop ends once a reply says not running');

  page.bridge.answer('scan_state', scan({ rev: 6, imported: 3 }));
  page.modules.library_part.poll_scan();
  await page.settle();
  assert.equal(page.$('#toast').textContent, 'Picked up your place in 3 books from Smart AudioBook Player');
});

test('the scan poll: one loop at a time; a failure ends it; a stopped rescan clears the bar', async () => {
  const page = await open_library({ books: [make_book('a')], answers: { scan_state: fail('gone') } });
  const scans = () => page.bridge.names().filter((n) => n === 'scan_state').length;
  assert.equal(scans(), 1);
  await page.advance(3000);
  assert.equal(scans(), 1, 'no poll loop after a failure');

  page.bridge.answer('scan_state', replies(
    scan({ running: true, done: 1, total: 2, rev: 0 }),
    scan({ running: true, done: 2, total: 2, rev: 0 }),
    scan({ running: false, rev: 0, error: 'Not found: /gone' }),
  ));
  const { library_part, state } = page.modules;
  library_part.poll_scan();
  library_part.poll_scan();
  await page.settle();
  assert.equal(scans(), 2, 'a second call while a loop runs does nothing');
  library_part.poll_scan();
  await page.advance(700);
  assert.equal(scans(), 3);
  assert.equal(state.seen_scan_rev, 0);
  await page.advance(700);
  assert.equal(scans(), 4);
  assert.equal(page.$('#scanbar .scanbar.warn').textContent, 'Not found: /gone', 'drawn again when the rescan stopped');
  await page.advance(2000);
  assert.equal(scans(), 4);
});
