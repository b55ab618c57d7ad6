// The book panel's controls: starting a book from where it was left, START
// OVER, MARK FINISHED, chapter clicks, reveal's choice of path, the volume,
// the player buttons and the tools row.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { make_book } from '../../harness/books.js';
import { FakeClock } from '../../harness/fake_clock.js';
import { open_panel, place_at, road_book } from '../../harness/panel_page.js';
import { plain } from '../../harness/page.js';

const NOW = new FakeClock().now();  // the page's clock at load


test('a card click shows a book; its start button plays on from the saved place', async () => {
  const road = road_book();
  const other = make_book('other', { title: 'Other' });
  const progress = {
    [road.id]: place_at(road, 420, { speed: 1.25, at: NOW - 10 * 60 * 1000, heard: 90 }),
    [other.id]: place_at(other, 30),
  };
  const page = await open_panel({ books: [road, other], progress, storage: { 'books.last': `"${other.id}"` } });
  const { state } = page.m;
  assert.equal(state.current_book.id, other.id);
  await page.press(`.card[data-id="${road.id}"] .cv`);
  assert.equal(state.panel_book.id, road.id);
  assert.equal(state.current_book.id, other.id, 'showing a book does not play it');
  assert.equal(page.text('#startplay'), 'CONTINUE · 3m LEFT');
  await page.press('#startplay');
  assert.equal(state.current_book.id, road.id);
  assert.equal(state.file_index, 1);
  assert.equal(page.audio.paused, false);
  assert.equal(page.m.place.bookTime(), 410, 'from its place, 10 s back after a 10 minute pause');
  assert.equal(page.audio.playbackRate, 1.25, 'at its own speed');
  assert.equal(state.panel_book.id, road.id);
  assert.ok(page.$('#pp'), 'the panel shows the player now');
  assert.deepEqual(page.errors, []);
});

test('a finished book starts again from the beginning, no longer finished', async () => {
  const road = road_book();
  const page = await open_panel({ progress: { [road.id]: place_at(road, 590, { fin: true }) }, storage: { 'books.last': '"none"' } });
  await page.press(`.card[data-id="${road.id}"]`);
  assert.equal(page.text('#startplay'), 'LISTEN AGAIN');
  page.bridge.reset();
  await page.press('#startplay');
  assert.equal(page.m.place.bookTime(), 0);
  assert.equal(page.audio.paused, false);
  const sent = page.sent('progress_set').filter((a) => a.id === road.id);
  assert.equal(sent.at(-1).p.fin, false);
  assert.equal(sent.at(-1).p.t, 0);
  assert.equal(page.dialogs.length, 0);
});

test('START OVER: the book in the player keeps heard; another gets a fresh record; both keep their marks', async () => {
  const road = road_book();
  const other = road_book({ id: '/lib/other', title: 'Other' });
  const marks = [{ rel: 'Disc 2.mp3', t: 10, note: 'here', at: 5 }];
  const progress = {
    [road.id]: place_at(road, 200, { heard: 77, marks: plain(marks), fin: true }),
    [other.id]: place_at(other, 450, { heard: 300, speed: 1.5, marks: plain(marks), src: 'sabp', extra: 1 }),
  };
  const page = await open_panel({ books: [road, other], progress, storage: { 'books.last': `"${road.id}"` } });
  const { state } = page.m;

  await page.press('#restart');
  assert.equal(page.text('.pop h3'), 'Start over?');
  assert.equal(page.$('.pop p').innerHTML, 'Go back to the beginning of <b><bdi>Lantern Road</bdi></b>? Bookmarks are kept.');
  await page.press('.pop [data-no]');
  assert.equal(page.m.place.bookTime(), 200, 'CANCEL changes nothing');

  page.bridge.reset();
  await page.press('#restart');
  await page.press('.pop [data-yes]');
  const mine = state.progress_map[road.id];
  assert.equal(page.m.place.bookTime(), 0);
  assert.equal(mine.heard, 77);
  assert.equal(mine.fin, false);
  assert.deepEqual(plain(mine.marks), marks);
  assert.equal(page.sent('progress_set').at(-1).p.t, 0, 'sent at once');

  page.m.book_panel.showBook(page.book(other.id));
  const at_before = page.window.Date.now();
  await page.press('#restart');
  await page.press('.pop [data-yes]');
  const fresh = plain(state.progress_map[other.id]);
  assert.ok(fresh.at >= at_before);
  assert.deepEqual({ ...fresh, at: 0 }, { rel: 'Disc 1.mp3', t: 0, speed: 1.5, fin: false, at: 0, marks });
  assert.deepEqual(page.sent('progress_set').at(-1), { id: other.id, p: fresh });
  assert.equal(page.text('#startplay'), 'CONTINUE · 10m LEFT', 'the views are drawn again');
  assert.equal(state.current_book.id, road.id);
});

test('MARK FINISHED pauses the book in the player; MARK NOT FINISHED leaves play alone; a new book gets a record', async () => {
  const road = road_book();
  const fresh = make_book('fresh', { title: 'Fresh', files: road.files });
  const page = await open_panel({ books: [road, fresh], progress: { [road.id]: place_at(road, 200) } });
  const { state } = page.m;
  await page.press('#pp');
  assert.equal(page.audio.paused, false);
  await page.press('#finbtn');
  assert.equal(state.progress_map[road.id].fin, true);
  assert.equal(page.audio.paused, true, 'finishing the book in the player pauses it');
  assert.equal(page.text('#finbtn'), 'MARK NOT FINISHED');
  await page.press('#pp');
  await page.press('#finbtn');
  assert.equal(state.progress_map[road.id].fin, false);
  assert.equal(page.audio.paused, false, 'MARK NOT FINISHED does not pause');
  assert.equal(page.sent('progress_set').at(-1).p.fin, false);

  page.m.book_panel.showBook(page.book(fresh.id));
  await page.press('#finbtn');
  const made = plain(state.progress_map[fresh.id]);
  assert.deepEqual({ ...made, at: 0 }, { rel: 'Disc 1.mp3', t: 0, speed: 1, fin: true, at: 0, marks: [] });
  assert.equal(page.text('#startplay'), 'LISTEN AGAIN');
  assert.equal(page.audio.paused, false, 'another book leaves the player alone');
  assert.equal(page.dialogs.length, 0);
});

test('a chapter click: the paused book in the player plays from the chapter start, no smart rewind', async () => {
  const road = road_book();
  const other = make_book('other', { title: 'Other' });
  const long_ago = NOW - 2 * 3600 * 1000;
  const page = await open_panel({ books: [road, other], progress: { [road.id]: place_at(road, 150, { at: long_ago }) } });
  page.audio.loaded({ duration: 300 });
  await page.press('#list [data-ch="2"] .tt');
  assert.equal(page.m.place.bookTime(), 400);
  assert.equal(page.audio.paused, false);
  assert.deepEqual(page.$$('#list .it.cur').map((r) => r.dataset.ch), ['2']);
  assert.equal(page.dialogs.length, 0);

  page.audio.refuse_play = 'no gesture';
  page.audio.pause();
  await page.press('#list [data-ch="0"]');
  assert.equal(page.m.place.bookTime(), 0, 'a refused play still moves');
  assert.deepEqual(page.errors, []);
  page.audio.refuse_play = null;

  page.m.book_panel.showBook(page.book(other.id));
  page.m.book_panel.showBook(page.book(road.id));
  page.m.state.current_book = null;
  page.m.state.panel_book = page.book(road.id);
  page.m.book_panel.render_panel();
  await page.press('#list [data-ch="1"]');
  assert.equal(page.m.state.current_book.id, road.id, 'a book not in the player opens at the chapter');
  assert.equal(page.m.place.bookTime(), 100);
  assert.equal(page.audio.paused, false);
});

test('reveal: the file being heard, the first file of another book, else the book folder', async () => {
  const road = road_book();
  const pathless = make_book('pathless', { files: [{ path: '', rel: '1.mp3', dur: 60, size: 1, start: 0 }] });
  const fileless = make_book('fileless', { files: [] });
  const page = await open_panel({ books: [road, pathless, fileless], progress: { [road.id]: place_at(road, 450) } });
  const rows = [
    [road, '/lib/road/2.mp3'],
    [make_book('x', { id: road.id }), '/lib/road/2.mp3'],
    [pathless, '/lib/pathless'],
    [fileless, '/lib/fileless'],
  ];
  for (const [book, want] of rows) {
    page.m.book_panel.showBook(page.book(book.id));
    page.bridge.reset();
    await page.press('#reveal');
    assert.deepEqual(page.sent('reveal'), [{ path: want }], book.id);
  }
  page.m.state.current_book = page.book(pathless.id);
  page.m.book_panel.showBook(page.book(road.id));
  page.bridge.reset();
  await page.press('#reveal');
  assert.deepEqual(page.sent('reveal'), [{ path: '/lib/road/1.mp3' }], 'another book: its first file');
});

test('the player buttons, the volume and the tools', async () => {
  const road = road_book();
  const page = await open_panel({
    progress: { [road.id]: place_at(road, 150) }, storage: { 'books.back': '10', 'books.fwd': '45', 'books.smart': 'false' },
  });
  page.audio.loaded({ duration: 300 });
  assert.deepEqual(page.$$('#side .ctl .n').map((n) => n.textContent), ['10', '45']);
  const steps = [['#bk', 140], ['#fw', 185], ['#prevch', 100], ['#prevch', 0], ['#nextch', 100], ['#nextch', 400]];
  for (const [button, want] of steps) {
    await page.press(button);
    assert.equal(page.m.place.bookTime(), want, button);
  }
  await page.press('#pp');
  assert.equal(page.audio.paused, false);
  const vol = page.$('#vol');
  vol.value = '35';
  vol.dispatchEvent(new page.window.Event('input', { bubbles: true }));
  assert.equal(page.audio.volume, 0.35);
  assert.equal(page.window.localStorage.getItem('books.vol'), '0.35');
  assert.equal(vol.style.getPropertyValue('--p'), '35%');

  await page.press('#slp');
  assert.equal(page.text('.pop h3'), 'SLEEP TIMER');
  await page.press('.pop [data-min="15"]');
  assert.equal(page.text('#slp'), '15:00');
  assert.ok(page.$('#slp').classList.contains('on'));
  await page.press('#spd');
  assert.equal(page.text('.pop h3'), 'SPEED');
  await page.key('Escape', { target: page.$('.pop') });
  assert.equal(page.$('#ontv'), null, 'no PLAY ON TV without a PC');

  const joined = await open_panel({ progress: { [road.id]: place_at(road, 150) }, joined: true });
  await joined.press('#ontv');
  assert.equal(joined.text('#ontv'), 'PLAY ON TV');
  assert.deepEqual(joined.tv, [road.id]);
  assert.deepEqual([...page.errors, ...joined.errors], []);
});
