// The book reopened at start, and the current book's place across a library
// reload.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { sequence } from '../../harness/fake_bridge.js';
import { one_file_book, open_player, two_file_book } from '../../harness/player_page.js';

const place = (rel, t, at, over = {}) => ({ rel, t, speed: 1, fin: false, at, marks: [], ...over });

test('the start reopens the last book, else the latest started unfinished one, paused at its place', async () => {
  const books = [one_file_book('b'), one_file_book('c'), one_file_book('d'), one_file_book('e'), one_file_book('f')];
  const progress = {
    b: place('b.m4b', 30, 100),
    c: place('c.m4b', 30, 100),
    d: place('d.m4b', 5, 900),                 // not started: 5 s or less
    e: place('e.m4b', 0, 50, { marks: [{ rel: 'e.m4b', t: 0, note: '', at: 1 }] }),
    f: place('f.m4b', 40, 999, { fin: true }),   // finished
  };
  const rows = [
    [{}, {}, 'b'],                              // the same at: the earlier in the library
    [{ 'books.last': '""' }, { c: place('c.m4b', 30, 200) }, 'c'],
    [{ 'books.last': '"f"' }, {}, 'f'],         // the last book even when finished
    [{ 'books.last': '"gone"' }, {}, 'b'],
  ];
  for (const [storage, over, want] of rows) {
    const page = await open_player({ books, progress: { ...progress, ...over }, storage, parts: (m) => ({ panel: m.panel_part }) });
    assert.equal(page.m.state.current_book && page.m.state.current_book.id, want, JSON.stringify(storage));
    assert.equal(page.m.state.panel_book.id, want);
    assert.equal(page.audio.paused, true);
    assert.equal(page.m.state.pending_offset, want === 'f' ? 40 : 30);
  }
  const empty = await open_player({ books, progress: {} });
  assert.equal(empty.m.state.current_book, null);
  assert.equal(empty.document.body.classList.contains('has-book'), false);
});

async function reloaded({ mine, theirs, playing, library }) {
  const page = await open_player({
    books: [two_file_book()],
    storage: { 'books.last': '"a"' },
    answers: {
      progress_all: sequence({ a: mine }, theirs ? { a: theirs } : {}),
      ...(library ? { library: sequence([two_file_book()], library) } : {}),
    },
  });
  page.audio.loaded({ duration: 100 });
  if (playing) page.audio.play();
  page.m.state.progress_map.a = { ...mine };
  const lib = page.m;
  const [list, places] = await Promise.all([lib.call_command('library'), lib.call_command('progress_all')]);
  lib.state.library_books = list;
  lib.state.books_by_id = new Map(list.map((b) => [b.id, b]));
  lib.adopt_reload(places);
  await page.settle();
  return page;
}

test('a later stored place of a paused book wins and moves the player, with a toast', async () => {
  const page = await reloaded({ mine: place('Disc 1.mp3', 10, 1000), theirs: place('Disc 2.mp3', 20, 2000) });
  assert.equal(page.m.state.file_index, 1);
  assert.equal(page.m.state.pending_offset, 20);
  assert.equal(page.audio.paused, true);
  assert.equal(page.m.state.progress_map.a.at, 2000);
  assert.equal(page.$('#toast').textContent, 'Carried on from your phone: Lantern Road');
});

test('otherwise the page keeps its own place and nothing moves', async () => {
  const rows = [
    ['playing', { mine: place('Disc 1.mp3', 10, 1000), theirs: place('Disc 2.mp3', 20, 2000), playing: true }],
    ['same at', { mine: place('Disc 1.mp3', 10, 1000), theirs: place('Disc 2.mp3', 20, 1000) }],
    ['none stored', { mine: place('Disc 1.mp3', 10, 1000) }],
  ];
  for (const [what, options] of rows) {
    const page = await reloaded(options);
    assert.equal(page.m.state.file_index, 0, what);
    assert.equal(page.m.state.progress_map.a.at, 1000, what);
    assert.equal(page.m.state.progress_map.a.t, 10, what);
    assert.notEqual(page.$('#toast').textContent, 'Carried on from your phone: Lantern Road', what);
  }
});

test('a reload without the current book keeps the old record playing', async () => {
  const page = await reloaded({ mine: place('Disc 1.mp3', 10, 1000), playing: true, library: [one_file_book('b')] });
  assert.equal(page.m.state.current_book.id, 'a');
  assert.equal(page.audio.paused, false);
  assert.equal(page.m.state.progress_map.a.t, 10);
});

test('a later stored place of a book the reply no longer holds is not applied: no move, no toast', async () => {
  const page = await reloaded({
    mine: place('Disc 1.mp3', 10, 1000), theirs: place('Disc 2.mp3', 20, 2000), library: [one_file_book('b')],
  });
  assert.equal(page.m.state.current_book.id, 'a');
  assert.equal(page.m.state.file_index, 0);
  assert.equal(page.m.state.progress_map.a.t, 10, 'the page keeps its own place');
  assert.equal(page.toast(), null);
});
