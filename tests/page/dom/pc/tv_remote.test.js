// The TV remote: PLAY ON TV (the place saved first, the book and place to the
// PC, the player paused), the failure texts, the state line, the remote's
// buttons with their follow-up poll, and the one places sync after the box.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fail, held, sequence } from '../../harness/fake_bridge.js';
import { expect_no_injection, HOSTILE } from '../../harness/injection.js';
import { open_page, plain } from '../../harness/page.js';
import { place_at, road_book } from '../../harness/panel_page.js';
import { open_player } from '../../harness/player_page.js';

const JOINED = { joined: true, pc: 'Den PC', online: true, msg: '', rev: 1 };
const PLAYING = { tv: true, st: { title: 'Lantern Road', paused: false, ch: 'Part 1', t: 65, dur: 3725 } };
const PLAYING_LINE = 'Playing: Lantern Road - Part 1  (1:05 of 1:02:05)';
const WAITING = 'Waiting for the TV - open TAVRO Books on it';

// The player with book "a" playing at 130 s (30 s into its second file), and
// the PC piece joined.
async function playing_on_pc(answers = {}) {
  const page = await open_player({
    parts: (m) => ({ pc: m.pc_part }),
    answers: { pc_state: JOINED, pc_tv: PLAYING, pc_tv_state: PLAYING, ...answers },
  });
  page.m.player.openBook(page.book('a'), false);
  page.audio.loaded({ duration: 100 });
  page.m.player.seekBook(130);
  page.audio.loaded({ duration: 100 });
  await page.audio.play();
  page.bridge.reset();
  page.line = () => (page.$('#tvline') ? page.$('#tvline').textContent : null);
  page.toast = () => (page.$('#toast').classList.contains('on') ? page.$('#toast').textContent : null);
  page.count = (cmd) => page.sent(cmd).length;
  return page;
}

test('the state line for each reply', async () => {
  const page = await open_player();
  const line = page.modules.tv.tv_line_text;
  const rows = [
    [undefined, WAITING],
    [null, WAITING],
    [{ tv: false, st: PLAYING.st }, WAITING],
    [{ tv: 'true', st: PLAYING.st }, WAITING],
    [{ tv: true }, 'TV is ready'],
    [{ tv: true, st: '' }, 'TV is ready'],
    [{ tv: true, st: { title: '' } }, 'TV is ready'],
    [PLAYING, PLAYING_LINE],
    [{ tv: true, st: { title: 'Sample', paused: false, ch: 'Part 1', t: 65, dur: 3725 } }, 'Playing: Sample - Part 1  (1:05 of 1:02:05)'],
    [{ tv: true, st: { title: 'Sample', paused: true, t: 5, dur: 60 } }, 'Paused: Sample  (0:05 of 1:00)'],
    [{ tv: true, st: { title: 'Sample', paused: 'yes', ch: '' } }, 'Playing: Sample'],
    [{ tv: true, st: { title: 'Sample', ch: 'Two', t: 5, dur: 0 } }, 'Playing: Sample - Two'],
    [{ tv: true, st: { title: 'Sample', dur: 90 } }, 'Playing: Sample  (0:00 of 1:30)'],
  ];
  for (const [reply, want] of rows) assert.equal(line(reply), want, JSON.stringify(reply));
});

test('PLAY ON TV: the place is saved, then sent with the book; the player pauses; the box shows the reply', async () => {
  const page = await playing_on_pc();
  page.m.pc_part.play_on_tv(page.book('a'));
  await page.settle();
  const names = page.bridge.names();
  assert.ok(names.indexOf('progress_set') >= 0 && names.indexOf('progress_set') < names.indexOf('pc_tv'), names.join());
  const [open] = plain(page.sent('pc_tv'));
  assert.equal(open.cmd, 'open');
  assert.equal(open.id, 'a');
  assert.equal(open.p.rel, 'Disc 2.mp3');
  assert.equal(open.p.t, 30);
  assert.deepEqual(open.p, plain(page.m.state.progress_map.a));
  assert.equal(page.audio.paused, true);
  assert.equal(page.$('.pop h3').textContent, 'PLAYING ON THE TV');
  assert.equal(page.line(), PLAYING_LINE);
  assert.deepEqual(page.$$('.pop [data-tv]').map((b) => [b.getAttribute('data-tv'), b.textContent]), [
    ['prevch', '|< CHAPTER'], ['nextch', 'CHAPTER >|'], ['back', '<< BACK'], ['fwd', 'FORWARD >>'], ['toggle', 'PLAY / PAUSE'],
  ]);
  assert.equal(page.$('.pop .grid2').children.length, 4);
  assert.equal(page.$('.pop [data-tvclose]').textContent, 'CLOSE (TV keeps playing)');
  assert.equal(page.toast(), null, 'a TV that is there needs no hint');
});

test('an "open" that reaches no TV: the hint, and the waiting line', async () => {
  const page = await playing_on_pc({ pc_tv: { tv: false }, pc_tv_state: { tv: false } });
  await page.m.pc_part.play_on_tv();
  assert.equal(page.toast(), 'Sent. Open TAVRO Books on the TV and it starts there.');
  assert.equal(page.line(), WAITING);
});

test('a failed "open": its toast, no box, and the player goes on', async () => {
  const rows = [
    ["Den PC doesn't have that (update TAVRO KEL there?) 404", 'The PC needs the newer TAVRO KEL for PLAY ON TV'],
    ['No Such endpoint', 'The PC needs the newer TAVRO KEL for PLAY ON TV'],
    ['Error:  the TV <went> away', 'the TV <went> away'],
    ["This book isn't in the PC's shared audiobooks, so the TV can't play it",
      "This book isn't in the PC's shared audiobooks, so the TV can't play it"],
    ['Connect to the PC first (Settings > BOOKS FROM THE PC)', 'Connect to the PC first (Settings > BOOKS FROM THE PC)'],
  ];
  for (const [error, shown] of rows) {
    const page = await playing_on_pc({ pc_tv: fail(error) });
    await page.m.pc_part.play_on_tv();
    assert.equal(page.toast(), shown, error);
    assert.ok(page.$('#toast').classList.contains('warn'));
    assert.equal(page.$('.pop-wrap'), null);
    assert.equal(page.audio.paused, false);
    assert.equal(page.count('progress_set'), 1, 'the place was saved all the same');
  }
});

test('no current book: nothing is sent', async () => {
  const page = await open_player({ parts: (m) => ({ pc: m.pc_part }), answers: { pc_state: JOINED } });
  page.bridge.reset();
  await page.m.pc_part.play_on_tv();
  assert.deepEqual(page.bridge.names(), []);
});

test('the state line is asked every 2 s; a failed poll shows the waiting line', async () => {
  const page = await playing_on_pc({ pc_tv: { tv: true, st: { title: 'Starting' } } });
  await page.m.pc_part.play_on_tv();
  assert.equal(page.line(), 'Playing: Starting');
  await page.advance(1999);
  assert.equal(page.count('pc_tv_state'), 0);
  await page.advance(1);
  assert.equal(page.count('pc_tv_state'), 1);
  assert.equal(page.line(), PLAYING_LINE);
  page.bridge.answer('pc_tv_state', fail('Den PC answered 500'));
  await page.advance(2000);
  assert.equal(page.line(), WAITING);
  assert.equal(page.count('pc_tv_state'), 2);
});

test('a remote button: its command, the reply on the line, and one poll 900 ms later', async () => {
  for (const cmd of ['prevch', 'nextch', 'back', 'fwd', 'toggle']) {
    const page = await playing_on_pc();
    await page.m.pc_part.play_on_tv();
    await page.advance(1000);
    page.bridge.answer('pc_tv', { tv: true, st: { title: 'After ' + cmd, paused: true } });
    await page.press(`[data-tv="${cmd}"]`);
    assert.deepEqual(plain(page.sent('pc_tv').slice(1)), [{ cmd, id: '', p: null }], cmd);
    assert.equal(page.line(), `Paused: After ${cmd}`);
    await page.advance(899);
    assert.equal(page.count('pc_tv_state'), 0, cmd);
    await page.advance(1);
    assert.equal(page.count('pc_tv_state'), 1, cmd);
    assert.equal(page.line(), PLAYING_LINE);
  }
});

test('a remote button that fails: the toast, and the line keeps its text', async () => {
  const page = await playing_on_pc();
  await page.m.pc_part.play_on_tv();
  page.bridge.answer('pc_tv', fail('timed out - is TAVRO KEL open on Den PC?'));
  await page.press('[data-tv="fwd"]');
  assert.equal(page.toast(), "Couldn't reach the PC");
  assert.equal(page.line(), PLAYING_LINE);
  await page.advance(900);
  assert.equal(page.count('pc_tv_state'), 0, 'no follow-up poll');
});

test('exactly one places sync after the box, however it closes; no polls after it', async () => {
  const rows = [
    ['CLOSE', (page) => page.press('[data-tvclose]'), 0],
    ['Escape', (page) => page.key('Escape', { target: '[data-tv="fwd"]' }), 2000],
    ['a press outside', (page) => page.press('.pop-wrap'), 2000],
    ['another pop-up', (page) => page.m.open_pop('<p>speed</p>'), 2000],
  ];
  for (const [how, close, within] of rows) {
    const page = await playing_on_pc();
    await page.m.pc_part.play_on_tv();
    await page.advance(2500);
    const polls = page.count('pc_tv_state');
    assert.equal(page.count('pc_sync'), 0, how);
    await close(page);
    assert.equal(page.$('#tvline'), null, how);
    await page.advance(within);
    assert.equal(page.count('pc_sync'), 1, how);
    await page.advance(20000);
    assert.equal(page.count('pc_sync'), 1, how);
    assert.equal(page.count('pc_tv_state'), polls, how);
  }
});

test('a press shortly before the box closes sends no poll afterwards', async () => {
  const page = await playing_on_pc();
  await page.m.pc_part.play_on_tv();
  await page.press('[data-tv="toggle"]');
  await page.press('[data-tvclose]');
  await page.advance(5000);
  assert.equal(page.count('pc_tv_state'), 0);
  assert.equal(page.count('pc_sync'), 1);
});

test('a second opening: the first box\'s timer ends with its own sync, the second goes on', async () => {
  const page = await playing_on_pc();
  await page.m.pc_part.play_on_tv();
  await page.m.pc_part.play_on_tv();
  assert.equal(page.$$('#tvline').length, 1);
  await page.advance(2000);
  assert.equal(page.count('pc_sync'), 1, 'the replaced box');
  assert.equal(page.count('pc_tv_state'), 1, 'only the open box polls');
});

test('titles and chapters from the PC are shown as text', async () => {
  const page = await playing_on_pc({
    pc_tv: { tv: true, st: { title: HOSTILE.title, ch: HOSTILE.title, paused: false } },
    pc_tv_state: held(),
  });
  await page.m.pc_part.play_on_tv();
  assert.equal(page.line(), `Playing: ${HOSTILE.title} - ${HOSTILE.title}`);
  expect_no_injection(page);
});

test('the whole page: PLAY ON TV shows in the panel once TAVRO KEL lets the page in, and opens the remote', async () => {
  const road = road_book();
  const page = await open_page({
    storage: { 'books.last': `"${road.id}"` },
    answers: {
      library: [road],
      progress_all: { [road.id]: place_at(road, 150) },
      roots: ['/lib'],
      pc_state: sequence({ joined: false, rev: 0, msg: '' }, { joined: true, pc: 'TAVRO KEL', rev: 1, msg: '' }),
      pc_join: 'allowed',
      pc_tv: PLAYING,
      pc_tv_state: PLAYING,
    },
    parts: (m) => ({ library: m.library_part, player: m.player_part, panel: m.panel_part, pc: m.pc_part }),
  });
  assert.equal(page.modules.state.current_book.id, road.id);
  assert.ok(page.$('#ontv'), 'the join reloaded the library, and the panel drew the button');
  await page.press('#ontv');
  assert.deepEqual(plain(page.bridge.calls.filter((c) => c.cmd === 'pc_tv').map((c) => [c.args.cmd, c.args.id, c.args.p.t])),
    [['open', road.id, 150]], 'its saved place, 150 s into the first file');
  assert.equal(page.$('#tvline').textContent, PLAYING_LINE);
  assert.deepEqual(page.errors, []);
});
