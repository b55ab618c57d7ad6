// The 1 s playback tick and the sleep timer, stepped with the fake clock.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { one_file_book, open_player } from '../../harness/player_page.js';

async function playing({ progress = { a: { rel: 'Disc 1.mp3', t: 0, speed: 1, fin: false, at: 0, marks: [] } }, storage, books } = {}) {
  const page = await open_player({ progress, storage, books });
  const id = (books && books[0].id) || 'a';
  page.m.player.openBook(page.book(id), false);
  page.audio.loaded({ duration: page.book(id).files[0].dur });
  page.audio.play();
  page.bridge.reset();
  return page;
}

test('playing ticks count heard seconds and save every fifth tick; paused ticks count nothing', async () => {
  const page = await playing();
  const p = () => page.m.state.progress_map.a;
  await page.advance(4000);
  assert.equal(p().heard, 4);
  assert.equal(page.sent('progress_set').length, 0);
  await page.advance(1000);
  await page.advance(400);
  assert.equal(page.sent('progress_set').length, 1);
  page.audio.pause();
  page.bridge.reset();
  await page.advance(10000);
  assert.equal(p().heard, 5);
  assert.equal(page.sent('progress_set').length, 0);
  page.audio.play();
  await page.advance(1000);
  assert.equal(p().heard, 6);
});

test('a book without a record gains no heard seconds until its first save', async () => {
  const page = await playing({ progress: {} });
  await page.advance(4000);
  assert.equal(page.m.state.progress_map.a, undefined);
  await page.advance(1000);
  assert.equal(page.m.state.progress_map.a.heard, undefined);
  await page.advance(1000);
  assert.equal(page.m.state.progress_map.a.heard, 1);
});

test('a minutes timer fades over its last 10 s and pauses at its end with the volume back', async () => {
  const page = await playing({ storage: { 'books.vol': '0.8' } });
  const { tick } = page.m;
  tick.set_sleep_timer('min', 15);
  assert.equal(page.$('#toast').textContent, 'Sleep timer: 15 min');
  await page.advance(15 * 60000 - 11000);
  assert.equal(page.audio.volume, 0.8);
  await page.advance(1000);          // 10 s left
  assert.ok(Math.abs(page.audio.volume - 0.8) < 1e-9);
  await page.advance(4000);          // 6 s left
  assert.ok(Math.abs(page.audio.volume - 0.8 * 0.6) < 1e-9, String(page.audio.volume));
  await page.advance(5000);          // 1 s left
  assert.ok(Math.abs(page.audio.volume - 0.08) < 1e-9);
  assert.equal(page.audio.paused, false);
  await page.advance(1000);
  assert.equal(page.audio.paused, true);
  assert.equal(page.audio.volume, 0.8);
  assert.equal(tick.sleep_timer.mode, 'off');
  assert.equal(page.$('#toast').textContent, 'Sleep timer - paused. Sleep well!');
  assert.equal(page.sent('progress_set').at(-1).p.t, page.audio.currentTime, 'the pause saved the place');
});

test('+5 MIN adds to the end, not to now, and gives the volume back; the box shows what is set', async () => {
  const page = await playing();
  const { tick } = page.m;
  tick.set_sleep_timer('min', 1);
  await page.advance(57000);
  assert.ok(page.audio.volume < 1);
  tick.sleep_box();
  assert.equal(page.$('.pop-wrap .big-n').textContent, '0:03');
  assert.deepEqual(page.$$('.pop-wrap .grid2 button').map((b) => b.textContent),
    ['5 min', '10 min', '15 min', '20 min', '30 min', '45 min', '60 min', '90 min']);
  assert.deepEqual(page.$$('.pop-wrap .btns button').map((b) => b.textContent), ['TURN OFF', '+5 MIN', 'END OF CHAPTER', 'CLOSE']);
  await page.press('.pop-wrap [data-add]');
  assert.equal(page.$('.pop-wrap'), null);
  assert.equal(tick.sleep_left(), 303);
  assert.equal(tick.sleep_label(), '5:03');
  assert.equal(page.audio.volume, 1);
  tick.sleep_box();
  await page.press('.pop-wrap [data-off]');
  assert.equal(tick.sleep_timer.mode, 'off');
  assert.equal(page.$('#toast').textContent, 'Sleep timer off');
  tick.sleep_box();
  assert.equal(page.$('.pop-wrap .big-n'), null);
  assert.deepEqual(page.$$('.pop-wrap .btns button').map((b) => b.textContent), ['END OF CHAPTER', 'CLOSE']);
});

test('a minutes button on a paused book sets the timer and plays; an end passed in a pause stops the first tick', async () => {
  const page = await playing();
  page.audio.pause();
  page.m.tick.sleep_box();
  await page.press('.pop-wrap [data-min="5"]');
  assert.equal(page.m.tick.sleep_timer.mode, 'min');
  assert.equal(page.audio.paused, false);
  page.audio.pause();
  await page.advance(6 * 60000);
  assert.equal(page.m.tick.sleep_timer.mode, 'min', 'no check while paused');
  page.audio.play();
  await page.advance(1000);
  assert.equal(page.audio.paused, true);
  assert.equal(page.m.tick.sleep_timer.mode, 'off');
});

test('end of chapter: pauses 0.6 s before the chapter ends or once the chapter changed', async () => {
  let page = await playing();
  page.m.player.seekBook(45);
  page.m.tick.set_sleep_timer('chap');
  assert.equal(page.m.tick.sleep_label(), 'END OF CH.');
  page.audio.currentTime = 49.3;
  await page.advance(1000);
  assert.equal(page.audio.paused, false);
  page.audio.currentTime = 49.45;
  await page.advance(1000);
  assert.equal(page.audio.paused, true);
  assert.equal(page.$('#toast').textContent, 'Sleep timer - end of chapter, paused');
  assert.equal(page.audio.volume, 1);

  page = await playing();
  page.m.player.seekBook(10);
  page.m.tick.set_sleep_timer('chap');
  page.m.player.chapterJump(1);
  await page.advance(1000);
  assert.equal(page.audio.paused, true, 'a jump into another chapter pauses at the next tick');

  page = await playing({ books: [one_file_book('n')], progress: {} });
  page.m.tick.set_sleep_timer('chap');
  page.audio.currentTime = 59.3;
  await page.advance(1000);
  assert.equal(page.audio.paused, false);
  page.audio.currentTime = 59.45;
  await page.advance(1000);
  assert.equal(page.audio.paused, true, 'a book without chapters stops at its end');
});
