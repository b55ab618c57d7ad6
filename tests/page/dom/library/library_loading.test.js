// Loading the library and following a rescan: the three commands of a reload
// and their defaults, whose place wins for the book in the player, the player
// kept on its file when a rescan changed the book's files, the panel's book,
// and the scan poll with its texts and toasts.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { make_book, open_library, place } from '../../harness/books.js';
import { fail, held, sequence } from '../../harness/fake_bridge.js';
import { plain } from '../../harness/page.js';

// Successive answers from now on, the last repeating (the bridge's own
// `sequence` counts the command's calls since the page started).
function replies(...list) {
  let n = 0;
  return () => list[Math.min(n++, list.length - 1)];
}

const SCAN = { running: false, done: 0, total: 0, file: '', rev: 0, imported: 0, books: 0, error: '' };
const scan = (fields) => ({ ...SCAN, ...fields });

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

// The page with the real player and library, a book reopened at start (the
// last one played), paused at its place.
async function with_player(book, place_of_book, answers = {}) {
  const page = await open_library({
    books: [book],
    progress: { [book.id]: place_of_book },
    storage: { 'books.last': JSON.stringify(book.id) },
    parts: (m) => ({ player: m.player_part }),
    answers,
  });
  assert.equal(page.modules.state.current_book.id, book.id, 'reopened at start');
  return page;
}

test('whose place wins across a reload, with the real player', async () => {
  const book = make_book('cur', { title: 'The Road', files: [
    { path: '/lib/cur/1.mp3', rel: '1.mp3', dur: 100, size: 1, start: 0 },
    { path: '/lib/cur/2.mp3', rel: '2.mp3', dur: 100, size: 1, start: 100 },
  ], dur: 200 });
  const rows = [
    // name, playing, stored place (newer than the page's), moved
    ['paused: the newer stored place wins and the player moves there', false, true],
    ['playing: the page keeps its place', true, false],
  ];
  for (const [name, playing, moved] of rows) {
    const page = await with_player(book, { rel: '1.mp3', t: 10, speed: 1, fin: false, at: 1000, marks: [] });
    const { state, library_part } = page.modules;
    page.audio.loaded({ duration: 100 });
    if (playing) page.audio.play();
    page.bridge.answer('progress_all', { [book.id]: { rel: '2.mp3', t: 20, speed: 1, fin: false, at: 2000, marks: [] } });
    await library_part.reload_library();
    await page.settle();
    assert.equal(state.file_index, moved ? 1 : 0, name);
    assert.equal(state.progress_map[book.id].at, moved ? 2000 : 1000, name);
    assert.equal(page.audio.paused, !playing, `${name}: never starts playing`);
    assert.equal(page.$('#toast').textContent === 'Carried on from your phone: The Road', moved, name);
    assert.equal(state.current_book, state.books_by_id.get(book.id), `${name}: the fresh record is current`);
  }
});

test('a rescan that changed the files of the book in the player: the saved place names the loaded file', async () => {
  const file = (name, start, dir = '/lib/cur') => ({ path: `${dir}/${name}`, rel: name, dur: 100, size: 1, start });
  const before = [file('01.mp3', 0), file('02.mp3', 100), file('03.mp3', 200)];
  const rows = [
    // name, files after the rescan, loaded file index after, the fresh record current
    ['unchanged', before, 1, true],
    ['a file added in front', [file('00.mp3', 0), file('01.mp3', 100), file('02.mp3', 200), file('03.mp3', 300)], 2, true],
    ['reordered', [file('02.mp3', 0), file('01.mp3', 100), file('03.mp3', 200)], 0, true],
    ['the folder moved: same rel, another path', [file('01.mp3', 0, '/new'), file('02.mp3', 100, '/new')], 1, true],
    ['the loaded file is gone', [file('01.mp3', 0), file('03.mp3', 100)], 1, false],
  ];
  for (const [name, files_after, index_after, fresh] of rows) {
    const page = await with_player(make_book('cur', { files: before, dur: 300 }),
      { rel: '02.mp3', t: 42.5, speed: 1, fin: false, at: 5, marks: [] });
    const { state, library_part } = page.modules;
    const old = state.current_book;
    assert.equal(state.file_index, 1);
    page.bridge.answer('library', [make_book('cur', { files: files_after, dur: 100 * files_after.length })]);
    await library_part.reload_library();
    assert.equal(state.file_index, index_after, name);
    assert.equal(state.current_book === old, !fresh, `${name}: ${fresh ? 'the fresh record' : 'the old record'} is current`);
    page.bridge.reset();
    page.window.dispatchEvent(new page.window.Event('beforeunload'));  // a save of the place, at once
    const saved = page.bridge.calls.find((c) => c.cmd === 'progress_set');
    assert.deepEqual(plain({ rel: saved.args.p.rel, t: saved.args.p.t }), { rel: '02.mp3', t: 42.5 },
      `${name}: the saved place names the loaded file`);
  }
});

test('a book that left the library stays in the player; the panel lets it go', async () => {
  const a = make_book('a');
  const b = make_book('b');
  const page = await open_library({ books: [a, b], parts: (m) => ({ player: m.player_part, panel: m.panel_part }) });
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
