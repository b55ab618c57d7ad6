// Button feedback: how a pressed control shows its own command (press flash,
// busy, ok, bad) over time, and that commands it did not send (polls, timed
// saves, keys) never mark it, however soon after the press they start.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fail, held, later } from '../../harness/fake_bridge.js';
import { open_page } from '../../harness/page.js';

// A button in the library area whose own click handler runs `act`.
function add_button(page, act, { disabled = false } = {}) {
  const button = page.document.createElement('button');
  button.textContent = 'GO';
  button.disabled = disabled;
  button.addEventListener('click', () => act(page.modules));
  page.$('#libbody').appendChild(button);
  return button;
}

function looks(button) {
  const out = [...button.classList].filter((c) => c.startsWith('fbx-')).sort();
  if (button.getAttribute('aria-busy') === 'true') out.push('aria-busy');
  return out.join(' ');
}

// Presses the button at 0 and reads its look at each time given, in ms.
async function timeline(page, button, times, press = 'press') {
  const start = page.clock.since_load;
  await page[press](button);
  const seen = {};
  for (const t of times) {
    await page.advance(start + t - page.clock.since_load);
    seen[t] = looks(button);
  }
  return seen;
}

const quiet = (promise) => promise.catch(() => {});

test('one command: how the press, busy, ok and bad look over time', async () => {
  const rows = [
    ['ok in 200 ms', later(200, null), { 0: 'fbx-press', 139: 'fbx-press', 140: '', 400: '', 2000: '' }],
    ['fails in 200 ms', later(200, fail('no')), { 0: 'fbx-press', 199: '', 200: 'fbx-bad', 1799: 'fbx-bad', 1800: '' }],
    ['ok in 2 s', later(2000, null), { 349: '', 350: 'fbx-busy aria-busy', 1999: 'fbx-busy aria-busy', 2000: 'fbx-ok', 2699: 'fbx-ok', 2700: '' }],
    ['fails in 2 s', later(2000, fail('no')), { 350: 'fbx-busy aria-busy', 2000: 'fbx-bad', 3599: 'fbx-bad', 3600: '' }],
  ];
  for (const [name, answer, expected] of rows) {
    const page = await open_page({ answers: { rescan: answer } });
    const button = add_button(page, (m) => quiet(m.call_command('rescan')));
    const times = Object.keys(expected).map(Number);
    assert.deepEqual(await timeline(page, button, times), expected, name);
  }
});

test('two commands of one press: busy until the last ends, one flash by its result', async () => {
  const page = await open_page({ answers: { add_root: later(1000, null), roots: later(3000, fail('gone')) } });
  const button = add_button(page, (m) => {
    quiet(m.call_command('add_root', { path: '/books' }));
    quiet(m.call_command('roots'));
  });
  const seen = await timeline(page, button, [350, 1000, 2999, 3000, 4599, 4600]);
  assert.deepEqual(seen, {
    350: 'fbx-busy aria-busy',
    1000: 'fbx-busy aria-busy',
    2999: 'fbx-busy aria-busy',
    3000: 'fbx-bad',
    4599: 'fbx-bad',
    4600: '',
  });
});

test('keyboard activation is tracked without a press flash', async () => {
  const page = await open_page({ answers: { rescan: later(1000, null) } });
  const button = add_button(page, (m) => quiet(m.call_command('rescan')));
  const seen = await timeline(page, button, [0, 350, 1000], 'activate');
  assert.deepEqual(seen, { 0: '', 350: 'fbx-busy aria-busy', 1000: 'fbx-ok' });
});

test('commands the pressed control did not send never mark it', async () => {
  // Each starts within 1.5 s of a press whose own command worked. With
  // feedback tied by time alone, each failure here flashed the button red.
  const page = await open_page({
    answers: { rescan: null, pc_state: fail('PC away'), pc_join: later(500, fail('no PC')), progress_set: fail('disk') },
    parts: ({ call_command }) => ({
      player: {
        has_book: () => true,
        toggle_play: () => quiet(call_command('progress_set', { id: 'b', p: null })),
      },
    }),
  });
  const button = add_button(page, (m) => quiet(m.call_command('rescan')));
  const { window } = page;
  window.setTimeout(() => quiet(page.modules.call_command('pc_state')), 300);  // the 3 s poll
  window.setTimeout(() => quiet(page.modules.call_command('pc_join', { ip: '127.0.0.1' })), 600);  // auto join
  await page.press(button);
  const seen = [];
  for (let t = 50; t <= 2700; t += 50) {
    await page.advance(50);
    if (t === 700) await page.key(' ', { target: page.document.body });  // Space: a save of the place
    seen.push(looks(button));
  }
  assert.deepEqual(page.bridge.names().filter((n) => n !== 'scan_state'),
    ['plugin:event|listen', 'rescan', 'pc_state', 'pc_join', 'progress_set']);
  assert.ok(!seen.some((l) => l.includes('bad') || l.includes('busy')), seen.join(','));
});

test('a reply that arrives later does not reopen the press for its follow-ups', async () => {
  const page = await open_page({ answers: { rescan: later(100, null), roots: fail('no') } });
  const button = add_button(page, (m) => {
    m.call_command('rescan').then(() => quiet(m.call_command('roots')));
  });
  await page.press(button);
  const seen = [];
  for (let t = 0; t < 20; t++) {
    await page.advance(100);
    seen.push(looks(button));
  }
  assert.ok(!seen.some((l) => l.includes('bad')), seen.join(','));
});

test('a disabled control is not remembered and gets no flash', async () => {
  const page = await open_page({ answers: { rescan: later(2000, null) } });
  const live = add_button(page, (m) => quiet(m.call_command('rescan')));
  const dead = add_button(page, () => {}, { disabled: true });
  await page.press(live);
  await page.advance(100);
  dead.dispatchEvent(new page.window.MouseEvent('pointerdown', { bubbles: true }));
  await page.advance(300);
  assert.equal(looks(dead), '');
  assert.equal(looks(live), 'fbx-busy aria-busy');
});

test('a button removed while its command runs keeps no state, and nothing throws', async () => {
  const page = await open_page({ answers: { rescan: held() } });
  const button = add_button(page, (m) => quiet(m.call_command('rescan')));
  await page.press(button);
  await page.advance(400);
  button.remove();
  page.bridge.open('rescan')[0].reject('gone');
  await page.advance(2000);
  assert.equal(looks(button), '');
  assert.deepEqual(page.errors, []);
});

test('a command sent without any press is never tracked', async () => {
  const page = await open_page({ answers: { rescan: later(2000, fail('no')) } });
  const button = add_button(page, () => {});
  await page.press(button);
  await page.advance(1600);
  quiet(page.modules.call_command('rescan'));
  await page.advance(3000);
  assert.equal(looks(button), '');
});
