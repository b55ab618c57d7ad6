// Updates through the fake bridge and clock: when the page asks, what each
// answer shows, each version offered once per run, the update box, and the
// install with its failure.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fail, held, sequence } from '../../harness/fake_bridge.js';
import { expect_no_injection, HOSTILE } from '../../harness/injection.js';
import { open_player } from '../../harness/player_page.js';

const HOUR = 60 * 60 * 1000;
const PACKAGED = "TAVRO Books came with the system's packages, so its updates come with them too: "
  + "update it through the system's software updates or package manager";
const offer = (version, notes = '') => ({ version, notes });

// The real updates piece over the real player, with one book to play.
async function updates_page(answers = {}) {
  const page = await open_player({ answers, parts: (m) => ({ updates: m.updates_part }) });
  const checks = () => page.bridge.calls.filter((c) => c.cmd === 'check_update').map((c) => c.at);
  const box_version = () => (page.$('.pop h3') && page.$('.pop h3').textContent === 'UPDATE READY'
    ? page.$('.pop b').textContent : null);
  return { page, checks, box_version };
}

test('automatic checks: 15 s after start, then every 6 hours, each version shown once per run', async () => {
  const { page, checks, box_version } = await updates_page({
    check_update: sequence(offer('0.1.37'), offer('0.1.37'), offer('0.1.38'), offer('0.1.38')),
  });
  await page.advance(14999);
  assert.deepEqual(checks(), []);
  await page.advance(1);
  assert.deepEqual(checks(), [15000]);
  assert.equal(box_version(), 'TAVRO Books 0.1.37');
  await page.press('[data-close]');
  assert.equal(page.$('.pop-wrap'), null, 'LATER closes the box');

  await page.advance(6 * HOUR - 15000);
  assert.deepEqual(checks(), [15000, 6 * HOUR], 'the 6 h period counts from the start, not from the first check');
  assert.equal(box_version(), null, 'the same version is not offered twice');

  await page.advance(6 * HOUR);
  assert.equal(box_version(), 'TAVRO Books 0.1.38', 'a newer one is');
  // A manual check always shows what is offered.
  await page.press('[data-close]');
  page.modules.updates_part.poll_updates(true);
  await page.settle();
  assert.equal(box_version(), 'TAVRO Books 0.1.38');
  assert.deepEqual(page.toast(), ['Checking for updates...', false]);
  assert.deepEqual(page.errors, []);
});

test('a fresh page offers the same version again', async () => {
  for (let run = 0; run < 2; run++) {
    const { page, box_version } = await updates_page({ check_update: offer('0.1.37') });
    await page.advance(15000);
    assert.equal(box_version(), 'TAVRO Books 0.1.37', `run ${run}`);
  }
});

test('what each answer shows, checked automatically and by hand', async () => {
  const rows = [
    ['nothing newer', null, null, ['You have the newest TAVRO Books', false]],
    ['no network', fail('Could not resolve host'), null, ["Couldn't check for updates - Could not resolve host", true]],
    // A program from the system's packages: the native side refuses the check, so no update box.
    ['from the system\'s packages', fail(PACKAGED),
      null, ["Couldn't check for updates - " + PACKAGED, true]],
  ];
  for (const [name, answer, auto_toast, manual_toast] of rows) {
    const { page } = await updates_page({ check_update: answer });
    await page.advance(15000);
    assert.deepEqual(page.toast(), auto_toast, `${name}, automatic`);
    assert.equal(page.$('.pop-wrap'), null, name);
    const pending = page.modules.updates_part.poll_updates(true);
    await pending;
    assert.deepEqual(page.toast(), manual_toast, `${name}, by hand`);
    assert.equal(page.$('.pop-wrap'), null, name);
  }
  // The "checking" toast shows while the answer is on its way.
  const { page } = await updates_page({ check_update: held() });
  page.modules.updates_part.poll_updates(true);
  await page.settle();
  assert.deepEqual(page.toast(), ['Checking for updates...', false]);
  page.bridge.open('check_update')[0].reject('timed out');
  await page.settle();
  assert.deepEqual(page.toast(), ["Couldn't check for updates - timed out", true]);
});

test('the update box: its content, notes as plain text, none without notes', async () => {
  const rows = [
    ['with notes', offer('0.1.37', 'Faster scans.\n<b>Bold</b> claims'),
      ['h3: UPDATE READY', 'p: TAVRO Books 0.1.37', 'p: Faster scans.\n<b>Bold</b> claims',
        'p: Your books, places, bookmarks and settings are kept. TAVRO Books closes and opens again by itself.',
        'div: LATERUPDATE NOW']],
    ['without notes', offer('0.1.37', ''),
      ['h3: UPDATE READY', 'p: TAVRO Books 0.1.37',
        'p: Your books, places, bookmarks and settings are kept. TAVRO Books closes and opens again by itself.',
        'div: LATERUPDATE NOW']],
    ['hostile version', offer(HOSTILE.title, HOSTILE.title),
      ['h3: UPDATE READY', `p: TAVRO Books ${HOSTILE.title}`, `p: ${HOSTILE.title}`,
        'p: Your books, places, bookmarks and settings are kept. TAVRO Books closes and opens again by itself.',
        'div: LATERUPDATE NOW']],
  ];
  for (const [name, info, shape] of rows) {
    const { page } = await updates_page({ check_update: info });
    await page.modules.updates_part.poll_updates(true);
    const box = page.$('.pop');
    assert.deepEqual([...box.children].map((el) => `${el.tagName.toLowerCase()}: ${el.textContent}`), shape, name);
    assert.equal(box.children[1].getAttribute('style'), 'color:var(--text);font-size:15px', name);
    assert.deepEqual(page.$$('.pop button').map((b) => [b.className, b.hasAttribute('data-close'), b.hasAttribute('data-go')]),
      [['big alt', true, false], ['big', false, true]], name);
    expect_no_injection(page);
  }
});

test('UPDATE NOW: buttons off, the text changes, pause and save at once, install 400 ms later', async () => {
  // Playing, the pause itself saves too; paused, only the install's own save
  // can send the place the player has moved to since.
  for (const [name, playing] of [['playing', true], ['paused', false]]) {
    const { page } = await updates_page({ check_update: offer('0.1.37'), install_update: held() });
    page.m.player.openBook(page.book('a'), playing, 30);
    page.audio.loaded({ duration: 100 });
    await page.settle();
    assert.equal(page.audio.paused, !playing, name);
    await page.m.updates_part.poll_updates(true);
    page.audio.currentTime = 42;
    page.bridge.reset();
    const start = page.clock.since_load;
    await page.press('[data-go]');
    assert.deepEqual(page.$$('.pop button').map((b) => b.disabled), [true, true]);
    const last = page.$$('.pop p').at(-1);
    assert.equal(last.innerHTML, '<b>Downloading the update...</b> TAVRO Books closes and opens again by itself.');
    assert.equal(page.audio.paused, true, `${name}: paused`);
    const saves = page.bridge.calls.filter((c) => c.cmd === 'progress_set');
    assert.ok(saves.length > 0 && saves.every((c) => c.at === start), `${name}: the place saved at once`);
    assert.deepEqual([saves.at(-1).args.id, saves.at(-1).args.p.t], ['a', 42], name);
    await page.press('.pop h3');
    await page.advance(399);
    assert.deepEqual(page.bridge.calls.length, saves.length, `${name}: nothing more yet`);
    await page.advance(1);
    assert.deepEqual(page.bridge.calls.slice(saves.length).map((c) => [c.cmd, c.at - start]), [['install_update', 400]],
      `${name}: one press, one install`);
  }
});

test('a refused install closes only the update box and says why', async () => {
  // The update box still open: it goes.
  const open = await updates_page({ check_update: offer('0.1.37'), install_update: fail('No update right now') });
  await open.page.modules.updates_part.poll_updates(true);
  await open.page.press('[data-go]');
  await open.page.advance(400);
  assert.equal(open.page.$('.pop-wrap'), null);
  assert.deepEqual(open.page.toast(), ["The update didn't install - No update right now", true]);

  // Another box took its place meanwhile: that one stays.
  const other = await updates_page({ check_update: offer('0.1.37'), install_update: held() });
  await other.page.modules.updates_part.poll_updates(true);
  await other.page.press('[data-go]');
  await other.page.advance(400);
  other.page.modules.open_pop('<h3>SPEED</h3>');
  other.page.bridge.open('install_update')[0].reject('signature mismatch');
  await other.page.settle();
  assert.deepEqual(other.page.$$('.pop h3').map((h) => h.textContent), ['SPEED']);
  assert.deepEqual(other.page.toast(), ["The update didn't install - signature mismatch", true]);
});
