// Listening progress: the record a first save makes, the one shared 400 ms
// delay, and each moment the place is saved.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { one_file_book, open_player, two_file_book } from '../../harness/player_page.js';
import { plain } from '../../harness/page.js';


async function playing_page(options) {
  const page = await open_player(options);
  page.m.player.openBook(page.book('a'), false);
  page.audio.loaded({ duration: 100 });
  page.bridge.reset();
  return page;
}

test('the first save makes the whole record; a loading file saves its pending offset', async () => {
  const page = await open_player();
  page.m.player.openBook(page.book('a'), false);
  page.m.player.seekBook(120);      // still loading: pending offset 20 in the second file
  await page.advance(400);
  assert.deepEqual(plain(page.sent('progress_set')), [{
    id: 'a',
    p: { rel: 'Disc 2.mp3', t: 20, speed: 1, fin: false, at: page.clock.now() - 400, marks: [], src: '' },
  }]);
});

test('the delay: three seeks give one send after the third; a pause at once sends it and no second follows', async () => {
  const page = await playing_page();
  for (const t of [10, 20, 30]) {
    page.m.player.seekBook(t);
    await page.advance(100);
  }
  assert.equal(page.sent('progress_set').length, 0);
  await page.advance(299);
  assert.equal(page.sent('progress_set').length, 0);
  await page.advance(1);
  assert.deepEqual(page.sent('progress_set').map((a) => a.p.t), [30]);

  page.audio.play();
  page.m.player.seekBook(40);
  await page.advance(100);
  page.audio.pause();
  assert.deepEqual(page.sent('progress_set').map((a) => a.p.t), [30, 40]);
  await page.advance(1000);
  assert.equal(page.sent('progress_set').length, 2);
});

test('every moment the player saves, at once or after 400 ms', async () => {
  const rows = [
    ['seek', (p) => p.m.player.seekBook(12), false],
    ['skip', (p) => p.m.player.skip(-5), false],
    ['chapter jump', (p) => p.m.player.chapterJump(1), false],
    ['speed', (p) => p.m.player.setSpeed(1.25), false],
    ['pause', (p) => { p.audio.play(); p.audio.pause(); }, true],
    ['page hidden', (p) => {
      Object.defineProperty(p.document, 'visibilityState', { value: 'hidden', configurable: true });
      p.document.dispatchEvent(new p.window.Event('visibilitychange'));
    }, true],
    ['unload', (p) => p.window.dispatchEvent(new p.window.Event('beforeunload')), true],
    ['books-close', (p) => p.bridge.emit('books-close', null), true],
    ['another book opened', (p) => p.m.player.openBook(p.book('b'), false), true],
  ];
  for (const [what, act, at_once] of rows) {
    const page = await playing_page({ books: [two_file_book(), one_file_book('b')] });
    page.audio.currentTime = 7;
    act(page);
    await page.settle();
    assert.equal(page.sent('progress_set').length, at_once ? 1 : 0, `${what}: sent at once`);
    await page.advance(400);
    const sent = page.sent('progress_set');
    assert.equal(sent.length, 1, `${what}: one send`);
    assert.equal(sent[0].id, 'a', what);
  }
});

test('books-close sends the place before quit; with no book only quit leaves', async () => {
  let page = await playing_page();
  page.audio.currentTime = 33;
  page.bridge.emit('books-close', null);
  await page.advance(250);
  assert.deepEqual(page.bridge.names().filter((n) => n === 'progress_set' || n === 'quit'), ['progress_set', 'quit']);
  assert.equal(page.sent('progress_set')[0].p.t, 33);
  page = await open_player();
  page.bridge.emit('books-close', null);
  await page.advance(250);
  assert.deepEqual(page.bridge.names().filter((n) => n === 'progress_set' || n === 'quit'), ['quit']);
});

test('a save keeps keys it does not know and never writes a place that is not a number', async () => {
  const page = await playing_page({
    progress: { a: { rel: 'Disc 1.mp3', t: 3, speed: 2, fin: false, at: 5, marks: [], src: 'sabp', extra: { k: 1 } } },
  });
  page.audio.currentTime = NaN;
  page.audio.playbackRate = NaN;
  page.m.player_part.record_place_now();
  const p = page.sent('progress_set')[0].p;
  assert.deepEqual(plain(p.extra), { k: 1 });
  assert.equal(p.src, '');
  assert.equal(p.t, 0);
  assert.equal(p.speed, 2, 'the record keeps its own speed');
});

test('reading a record: find_file, book_speed, is_started and is_finished', async () => {
  const page = await open_player({ books: [two_file_book(), one_file_book('b'), one_file_book('c')] });
  const { find_file, book_speed, is_started, is_finished } = page.m.progress;
  const a = page.book('a');
  const b = page.book('b');
  assert.deepEqual([find_file(a, 'Disc 2.mp3'), find_file(a, 'DISC 2.MP3'), find_file(a, 'nope'), find_file(a, '')], [1, 1, 0, 0]);
  const map = page.m.state.progress_map;
  const rows = [
    [{ rel: 'b.m4b', t: 5 }, false, false, 1],
    [{ rel: 'b.m4b', t: 5.01, speed: 0 }, true, false, 1],
    [{ rel: 'b.m4b', t: 0, marks: [{ rel: 'b.m4b', t: 0, note: '', at: 1 }], speed: 1.7 }, true, false, 1.7],
    [{ rel: 'b.m4b', t: 0, fin: true }, true, true, 1],
  ];
  for (const [record, started, finished, speed] of rows) {
    map.b = record;
    assert.equal(is_started(b), started, JSON.stringify(record));
    assert.equal(is_finished(b), finished);
    assert.equal(book_speed(b), speed);
  }
  assert.equal(is_started(page.book('c')), false);
  assert.equal(book_speed(page.book('c')), 1);
});
