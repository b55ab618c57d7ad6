// The player core with the fake audio element and clock: where a book opens,
// seeks within and across files, chapter jumps, speed, smart rewind, the
// listen-again question, the duration fix and the element's events.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { one_file_book, open_player, two_file_book } from '../../harness/player_page.js';
import { plain } from '../../harness/page.js';

const URL_BASE = 'http://127.0.0.1:40961/0123456789abcdef0123456789abcdef/';
const PLAY_ICON = 'M7 4l13 8-13 8z';
const close_to = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-6, `${what}: ${a} is not ${b}`);

async function opened({ progress, play = false, duration = 100, ...rest } = {}) {
  const page = await open_player({ progress: progress ? { a: progress } : {}, ...rest });
  page.m.player.openBook(page.book('a'), play);
  await page.settle();
  if (duration != null) page.audio.loaded({ duration });
  await page.settle();
  return page;
}

test('a book opens at its stored place: the file by rel (any case), the offset once the file is known', async () => {
  const page = await opened({ progress: { rel: 'disc 2.MP3', t: 30, speed: 1.5, fin: false, at: 1, marks: [] }, duration: null });
  const { state } = page.m;
  assert.equal(state.file_index, 1);
  assert.equal(state.pending_offset, 30);
  assert.ok(page.audio.src.startsWith(URL_BASE) && page.audio.src.endsWith('2.mp3'), page.audio.src);
  assert.equal(page.audio.playbackRate, 1.5);
  assert.equal(page.audio.defaultPlaybackRate, 1.5);
  assert.equal(page.audio.preservesPitch, true);
  close_to(page.m.place.bookTime(), 130, 'bookTime while loading');
  assert.ok(page.document.body.classList.contains('has-book'));
  assert.equal(page.m.settings.last, 'a');
  assert.equal(page.window.localStorage.getItem('books.last'), '"a"');
  page.audio.loaded({ duration: 100 });
  assert.equal(page.audio.currentTime, 30);
  assert.equal(state.pending_offset, null);
  assert.equal(page.audio.paused, true);
  assert.deepEqual(page.errors, []);
});

test('a pending offset past the measured end starts 0.3 s before it; with no finite length it stands', async () => {
  for (const [duration, want] of [[100, 99.7], [Infinity, 150], [NaN, 150]]) {
    const page = await opened({ progress: { rel: 'Disc 1.mp3', t: 150 }, duration: null });
    page.audio.loaded({ duration });
    close_to(page.audio.currentTime, want, `duration ${duration}`);
  }
});

test('a seek while the file loads moves only the pending offset', async () => {
  const page = await opened({ duration: null });
  page.m.player.seekBook(42);
  assert.equal(page.m.state.pending_offset, 42);
  assert.equal(page.audio.currentTime, 0);
  page.audio.loaded({ duration: 100 });
  assert.equal(page.audio.currentTime, 42);
});

test('a seek across the file boundary loads the other file, playing only when it played', async () => {
  for (const playing of [false, true]) {
    const page = await opened();
    if (playing) page.audio.play();
    page.m.player.seekBook(130);
    assert.equal(page.m.state.file_index, 1);
    assert.equal(page.m.state.pending_offset, 30);
    assert.ok(page.audio.src.endsWith('2.mp3'));
    assert.equal(page.audio.paused, !playing);
    page.m.player.skip(-40);   // back into the first file
    assert.equal(page.m.state.file_index, 0);
    assert.equal(page.m.state.pending_offset, 90);
    page.m.player.seekBook(NaN); // never a place that is not a number
    assert.equal(page.m.state.pending_offset, 90);
  }
});

test('chapterJump: previous within 3 s (3 s included) goes to the chapter before, else to this start', async () => {
  const rows = [
    [53, -1, 0], [53.1, -1, 50], [10, -1, 0], [60, 1, 120], [150, 1, 120], [0, -1, 0],
  ];
  for (const [at, step, want] of rows) {
    const page = await opened();
    page.m.player.seekBook(at);
    page.audio.loaded({ duration: 100 });
    page.m.player.chapterJump(step);
    close_to(page.m.place.bookTime(), want, `${step} from ${at}`);
  }
  const page = await open_player({ books: [one_file_book('b')] });
  page.m.player.openBook(page.book('b'), false);
  page.audio.loaded({ duration: 60 });
  page.m.player.seekBook(30);
  page.m.player.chapterJump(1);
  assert.equal(page.m.place.bookTime(), 0, 'a book without chapters goes to 0');
});

test('setSpeed limits to 0.5..3, rounds to hundredths and keeps the speed with the book', async () => {
  const page = await opened({ progress: { rel: 'Disc 1.mp3', t: 5, speed: 1, fin: false, at: 1, marks: [] } });
  for (const [x, want] of [[0.1, 0.5], [4, 3], [1.234, 1.23], [1.235, 1.24], [1.5, 1.5]]) {
    page.m.player.setSpeed(x);
    assert.equal(page.audio.playbackRate, want, `speed ${x}`);
    assert.equal(page.audio.defaultPlaybackRate, want);
    assert.equal(page.m.progress.progress_of(page.book('a')).speed, want);
  }
  page.m.player.setSpeed(NaN);
  page.m.player.setSpeed(Infinity);
  assert.equal(page.m.progress.progress_of(page.book('a')).speed, 1.5);
  await page.advance(400);
  const sent = page.sent('progress_set');
  assert.equal(sent.length, 1, 'one send for the run of changes');
  assert.equal(sent[0].p.speed, 1.5);
});

test('smart rewind goes back by how long the book was paused', async () => {
  const rows = [[60, true, 0], [61, true, 4], [301, true, 10], [3601, true, 20], [7200, true, 20], [3601, false, 0]];
  for (const [paused_s, smart, back] of rows) {
    const page = await open_player({ storage: { 'books.smart': String(smart) } });
    const at = page.clock.now() - paused_s * 1000;
    page.m.state.progress_map.a = { rel: 'Disc 1.mp3', t: 50, speed: 1, fin: false, at, marks: [] };
    page.m.player.openBook(page.book('a'), false);
    page.audio.loaded({ duration: 100 });
    await page.m.player.start_playing();
    close_to(page.m.place.bookTime(), 50 - back, `${paused_s} s, smart ${smart}`);
    assert.equal(page.audio.paused, false);
  }
});

test('a finished book near its end asks "Listen again?"; only START AGAIN starts it over', async () => {
  const finished = (t) => ({ rel: 'Disc 2.mp3', t, speed: 1, fin: true, at: 0, marks: [] });
  // 30 s before the end: plays on without asking.
  let page = await opened({ progress: finished(70) });
  await page.m.player.start_playing();
  assert.equal(page.$('.pop-wrap'), null);
  assert.equal(page.audio.paused, false);

  // 29 s before the end: asks; CANCEL changes nothing.
  page = await opened({ progress: finished(71) });
  let playing = page.m.player.start_playing();
  await page.settle();
  assert.match(page.$('.pop-wrap h3').textContent, /Listen again\?/);
  assert.match(page.$('.pop-wrap p').innerHTML, /You finished <b><bdi>Lantern Road<\/bdi><\/b>\. Start it again from the beginning\?/);
  await page.press('.pop-wrap [data-no]');
  await playing;
  assert.equal(page.m.progress.progress_of(page.book('a')).fin, true);
  close_to(page.m.place.bookTime(), 171, 'place kept');
  assert.equal(page.audio.paused, true);

  // START AGAIN: not finished, from 0, playing; the delayed save sends it.
  playing = page.m.player.start_playing();
  await page.settle();
  await page.press('.pop-wrap [data-yes]');
  await playing;
  assert.equal(page.audio.paused, false);
  assert.equal(page.m.state.file_index, 0);
  close_to(page.m.place.bookTime(), 0, 'from the start');
  await page.advance(400);
  const last = page.sent('progress_set').at(-1);
  assert.equal(last.p.fin, false);
  assert.equal(last.p.rel, 'Disc 1.mp3');
  assert.deepEqual(page.dialogs, []);
});

test('a refused play leaves the book loaded and paused, with a toast', async () => {
  const page = await opened();
  page.audio.refuse_play = 'play() needs a user gesture';
  await page.m.player.start_playing();
  assert.equal(page.audio.paused, true);
  assert.equal(page.$('#toast').textContent, "Couldn't play: play() needs a user gesture");
  assert.equal(page.m.state.current_book.id, 'a');
});

test('the duration fix moves later files and their own chapters, and sends set_dur', async () => {
  const book = two_file_book();
  book.chapters.push({ t: 150, title: 'Spread', auto: true, file: 1 });
  const page = await open_player({ books: [book] });
  page.m.player.openBook(page.book('a'), false);
  page.audio.loaded({ duration: 101.5 });   // within 1.5 s: nothing
  assert.deepEqual(page.sent('set_dur'), []);
  page.m.player.openBook(page.book('a'), false);
  page.audio.loaded({ duration: 90 });
  const b = page.book('a');
  assert.deepEqual(plain(b.files.map((f) => [f.start, f.dur])), [[0, 90], [90, 100]]);
  assert.equal(b.dur, 190);
  assert.deepEqual(plain(b.chapters.map((c) => c.t)), [0, 50, 110, 150]);
  assert.deepEqual(plain(page.sent('set_dur')), [{ path: '/lib/a/1.mp3', dur: 90 }]);
  for (const d of [0, -3, Infinity, NaN]) {
    page.m.player.openBook(page.book('a'), false);
    page.audio.loaded({ duration: d });
  }
  assert.equal(page.sent('set_dur').length, 1, 'an unusable length is never sent');
});

test('the end of a file plays the next; a file that cannot open says so', async () => {
  const page = await opened({ play: true });
  page.audio.end();
  assert.equal(page.m.state.file_index, 1);
  assert.equal(page.m.state.pending_offset, 0);
  assert.equal(page.audio.paused, false);
  const saved = page.sent('progress_set');
  assert.equal(saved.length, 1, 'the pause at the end of the file saves at once');
  assert.equal(saved[0].p.rel, 'Disc 1.mp3');
  page.audio.fail(4);
  assert.equal(page.$('#toast').textContent, "Couldn't open \"Disc 2.mp3\" - is the drive plugged in?");
});

test('after a reload the current book takes its fresh record only when that still holds the loaded file', async () => {
  const page = await opened();
  page.m.player.seekBook(130);
  const { adopt_reloaded_book } = page.m.player;
  const { state } = page.m;
  const moved = two_file_book();
  moved.files.reverse();   // same files, other order: the index follows the path
  assert.equal(adopt_reloaded_book(moved), true);
  assert.equal(state.current_book, moved);
  assert.equal(state.file_index, 0);
  const renamed = two_file_book();
  renamed.files[0].path = '/lib/a/2-new.mp3';   // path gone, same rel
  renamed.files[0].rel = 'Disc 2.mp3';
  renamed.files[1].rel = 'other.mp3';
  renamed.files[1].path = '/lib/a/other.mp3';
  assert.equal(adopt_reloaded_book(renamed), true);
  assert.equal(state.file_index, 0);
  const gone = two_file_book({ files: [{ path: '/lib/a/x.mp3', rel: 'x.mp3', start: 0, dur: 200 }] });
  assert.equal(adopt_reloaded_book(gone), false);
  assert.equal(state.current_book, renamed, 'the old record stays current');
  assert.equal(adopt_reloaded_book(one_file_book('zz')), false, 'another book is never taken');
});

test('views that throw are logged and never stop the player\'s step', async () => {
  const broken = () => {
    throw new Error('broken view');
  };
  const page = await opened({
    parts: () => ({ panel: { update_time_display: broken, render_tools: broken, show_play_state: broken, render_panel: broken } }),
  });
  page.m.player.setSpeed(1.5);
  page.m.player.seekBook(120);
  page.audio.play();
  await page.advance(400);
  assert.equal(page.m.state.file_index, 1, 'the seek went on to the other file');
  const sent = page.sent('progress_set');
  assert.deepEqual(plain(sent[sent.length - 1].p).speed, 1.5, 'the place was saved');
  assert.ok(page.errors.length >= 4, `${page.errors.length} errors logged`);
  assert.ok(page.errors.every((e) => /^panel\.\w+ failed$/.test(String(e[0]))), String(page.errors.map((e) => e[0])));
});

test('a play cut short by a pause or a new source is no failure: no toast; a refused one still tells', async () => {
  const rows = [
    ['pause', (page) => page.m.player.pause_playing(), null],
    ['new source', (page) => page.m.player.seekBook(150), null],
    ['refused', (page) => page.audio.pause(), "Couldn't play: play() needs a user gesture"],
  ];
  for (const [what, cut, want] of rows) {
    const page = await opened();
    page.audio.hold_play = true;
    if (want) page.audio.refuse_play = 'play() needs a user gesture';
    page.m.player.seekBook(20);
    const playing = page.m.player.start_playing();
    await page.settle();
    cut(page);
    await playing;
    await page.settle();
    assert.deepEqual(page.toast(), want ? [want, true] : null, what);
    assert.deepEqual(page.errors, [], what);
  }
});

test('after a file could not be opened the play state shown is paused, and play tries the file again', async () => {
  const page = await opened({ play: true, parts: (m) => ({ panel: m.panel_part }) });
  page.audio.end();
  page.audio.fail(4);
  await page.settle();
  assert.equal(page.audio.paused, true);
  assert.equal(page.$('#mini .mplay path').getAttribute('d'), PLAY_ICON);
  assert.equal(page.sent('progress_set').at(-1).p.rel, 'Disc 2.mp3');
  const toasts = page.toast();
  await page.m.player.start_playing();
  await page.settle();
  assert.equal(page.audio.error, null, 'the file is loaded again');
  assert.ok(page.audio.src.endsWith('2.mp3'), page.audio.src);
  assert.equal(page.audio.paused, false);
  assert.deepEqual(page.toast(), toasts, 'no "Couldn\'t play" toast');
});

test('a file with no URL is a file that cannot be opened: told, paused, and no stale source', async () => {
  const page = await opened({ play: true, books: [two_file_book(), one_file_book('b')], parts: (m) => ({ panel: m.panel_part }) });
  page.bridge.file_base = '';
  page.m.player.openBook(page.book('b'), true);
  await page.settle();
  assert.equal(page.audio.src, '', 'the old book\'s file no longer stands in the element');
  assert.equal(page.audio.paused, true);
  assert.equal(page.$('#toast').textContent, "Couldn't open \"b.m4b\" - is the drive plugged in?");
  assert.equal(page.m.state.current_book.id, 'b');
  assert.equal(page.$('#mini .mplay path').getAttribute('d'), PLAY_ICON);
});
