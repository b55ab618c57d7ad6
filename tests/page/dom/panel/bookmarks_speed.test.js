// Bookmarks (the box and its keys, saving, the sorted list, going to a mark
// and deleting one) and the speed box (steps, bounds, choices, slider).

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { open_panel, place_at, road_book } from '../../harness/panel_page.js';
import { plain } from '../../harness/page.js';


async function playing_road({ at = 150, marks = [] } = {}) {
  const road = road_book();
  const page = await open_panel({ progress: { [road.id]: place_at(road, at, { marks }) }, storage: { 'books.smart': 'false' } });
  page.audio.loaded({ duration: 300 });
  return { page, road, state: page.m.state };
}

test('the bookmark box: B opens it, Enter saves the trimmed note, Escape and CANCEL save nothing', async () => {
  const { page, road, state } = await playing_road({ at: 450 });
  await page.key('b', { target: page.document.body });
  assert.equal(page.text('.pop h3'), 'BOOKMARK');
  assert.equal(page.text('.pop p'), '7:30 · The Sea');
  const field = page.$('#mknote');
  assert.deepEqual([field.type, field.maxLength, field.placeholder], ['text', 200, 'A note (optional)']);
  assert.deepEqual(page.$$('.pop .btns button').map((b) => b.textContent), ['CANCEL', 'SAVE']);
  await page.advance(30);
  assert.equal(page.document.activeElement, field, 'the note takes the focus');
  await page.key('Escape', { target: field });
  assert.equal(page.$('.pop-wrap'), null);
  await page.press('#addmk');
  await page.press('.pop [data-close]');
  assert.deepEqual(plain(state.progress_map[road.id].marks), [], 'nothing saved');

  await page.press('#addmk');
  page.audio.currentTime = 200;  // playing goes on; the spot stays where the box opened
  page.bridge.reset();
  await page.type('#mknote', '  by the sea  ');
  const enter = await page.key('Enter', { target: page.$('#mknote') });
  assert.ok(enter.defaultPrevented);
  assert.equal(page.$('.pop-wrap'), null);
  assert.equal(page.text('#toast'), 'Bookmark saved');
  const marks = plain(state.progress_map[road.id].marks);
  assert.deepEqual(marks, [{ rel: 'Disc 2.mp3', t: 150, note: 'by the sea', at: page.clock.now() }]);
  assert.deepEqual(page.sent('progress_set').at(-1).p.marks, marks, 'sent at once');
  assert.equal(page.text('[data-tab="bm"]'), 'BOOKMARKS (1)', 'the panel is drawn again with the count');
});

test('bookmarks: the end of the book, same spots, blank notes, rels by case, then the sorted list and delete', async () => {
  const far = { rel: 'nothing.mp3', t: 50, note: 'no such file', at: 1 };
  const cased = { rel: 'DISC 2.MP3', t: 0, note: '', at: 2 };
  const { page, road, state } = await playing_road({ at: 599.8, marks: [plain(far), plain(cased)] });
  await page.press('[data-tab="bm"]');
  assert.equal(page.text('[data-tab="bm"]'), 'BOOKMARKS (2)');
  for (const note of ['first', '   ']) {
    await page.press('#addmk');
    await page.type('#mknote', note);
    await page.press('.pop [data-ok]');
  }
  const marks = state.progress_map[road.id].marks;
  assert.deepEqual(plain(marks.slice(2).map((m) => [m.rel, m.t, m.note])), [['Disc 2.mp3', 299.5, 'first'], ['Disc 2.mp3', 299.5, '']],
    'a mark in the last half second is kept half a second before the end');
  assert.equal(page.text('[data-tab="bm"]'), 'BOOKMARKS (2)', 'saving on the BOOKMARKS tab draws only the list');
  const rows = () => page.$$('#list .it').map((r) => [r.dataset.mk, r.querySelector('.tt').textContent, !!r.querySelector('small')]);
  assert.deepEqual(rows(), [
    ['0', '0:50 · Opening' + 'no such file', true],
    ['1', '5:00 · The Gate', false],
    ['2', '9:59 · The Sea' + 'first', true],
    ['3', '9:59 · The Sea', false],
  ], 'by book time; an unknown rel counts from the first file; the same spot in saved order');
  assert.equal(page.$('#list .it .n svg').getAttribute('style'), 'width:14px;height:14px;fill:var(--acc);margin-left:auto');

  await page.press('#list [data-mk="1"] .tt');
  assert.equal(page.m.place.bookTime(), 300, 'a mark matched by case goes to its file');
  assert.equal(page.audio.paused, false);

  page.bridge.reset();
  await page.press('#list [data-del="2"]');
  assert.equal(page.m.place.bookTime(), 300, 'delete does not also jump');
  assert.deepEqual(plain(state.progress_map[road.id].marks.map((m) => m.note)), ['no such file', '', '']);
  assert.deepEqual(page.sent('progress_set').at(-1).p.marks.length, 3);
  assert.equal(page.text('[data-tab="bm"]'), 'BOOKMARKS (3)');
  for (let i = 0; i < 3; i++) await page.press('#list [data-del="0"]');
  assert.deepEqual(plain(state.progress_map[road.id].marks), []);
  assert.equal(page.text('#list .none'), 'No bookmarks yet. While listening, press BOOKMARK (or B) to keep a spot.');
  assert.equal(page.$('#restart') !== null, true, 'the book stays started by its place');
  assert.deepEqual(page.errors, []);
});

test('a mark goes to the book it was made for, and opens another book at its spot', async () => {
  const road = road_book();
  const other = road_book({ id: '/lib/other', title: 'Other' });
  const progress = {
    [road.id]: place_at(road, 120),
    [other.id]: place_at(other, 10, { marks: [{ rel: 'Disc 2.mp3', t: 30, note: 'x', at: 1 }] }),
  };
  const page = await open_panel({ books: [road, other], progress, storage: { 'books.last': `"${road.id}"` } });
  await page.press('#addmk');
  page.m.player.openBook(page.book(other.id), false);
  await page.press('.pop [data-ok]');
  assert.equal(page.m.state.progress_map[road.id].marks.length, 1, 'the box\'s book keeps the mark');
  assert.equal(page.m.state.progress_map[other.id].marks.length, 1);

  page.m.player.openBook(page.book(road.id), false);
  page.m.book_panel.showBook(page.book(other.id));
  await page.press('[data-tab="bm"]');
  await page.press('#list [data-mk="0"]');
  assert.equal(page.m.state.current_book.id, other.id);
  assert.equal(page.m.place.bookTime(), 330);
  assert.equal(page.audio.paused, false);
  assert.equal(page.m.state.panel_book.id, other.id);
  assert.deepEqual(page.errors, []);
});

test('the speed box: steps, bounds, choices and the slider', async () => {
  const { page, road, state } = await playing_road();
  await page.press('#spd');
  assert.equal(page.text('#spdn'), '1.0x');
  assert.deepEqual(page.$$('.pop [data-sp]').map((b) => [b.dataset.sp, b.textContent, b.className]), [
    ['0.8', '0.8x', ''], ['1', '1.0x', 'on'], ['1.1', '1.1x', ''], ['1.25', '1.25x', ''],
    ['1.5', '1.5x', ''], ['1.75', '1.75x', ''], ['2', '2.0x', ''], ['2.5', '2.5x', ''],
  ]);
  const slider = page.$('#spdr');
  assert.deepEqual([slider.min, slider.max, slider.step, slider.value, slider.style.getPropertyValue('--p')],
    ['50', '300', '5', '100', '20%']);
  const on = () => page.$$('.pop [data-sp].on').map((b) => b.dataset.sp);
  const look = () => [page.audio.playbackRate, page.text('#spdn'), slider.value, on()];

  await page.press('.pop [data-sd="5"]');
  assert.deepEqual(look(), [1.05, '1.05x', '105', []]);
  await page.press('.pop [data-sp="1.25"]');
  assert.deepEqual(look(), [1.25, '1.25x', '125', ['1.25']]);
  slider.value = '175';
  slider.dispatchEvent(new page.window.Event('input', { bubbles: true }));
  assert.deepEqual(look(), [1.75, '1.75x', '175', ['1.75']]);
  assert.equal(slider.style.getPropertyValue('--p'), '50%');

  const bounds = [['3', '5', 3], ['0.5', '-5', 0.5]];
  for (const [start, step, want] of bounds) {
    page.m.player.setSpeed(Number(start));
    await page.press(`.pop [data-sd="${step}"]`);
    assert.equal(page.audio.playbackRate, want, `${start} ${step}`);
  }
  assert.equal(page.text('#spdn'), '0.5x');
  assert.equal(state.progress_map[road.id].speed, 0.5, 'the book keeps its speed');
  assert.equal(page.text('#spd'), '0.5x', 'the speed tool follows');
  await page.press('.pop h3');
  assert.ok(page.$('.pop-wrap'), 'other clicks leave it open');
  await page.press('.pop [data-close]');
  assert.equal(page.$('.pop-wrap'), null);
  assert.deepEqual(page.errors, []);
});
