// The toast line: text never becomes markup, warnings stay longer and are
// marked, and a new message replaces the shown one with its own time.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { expect_no_injection, expect_shows, HOSTILE } from '../../harness/injection.js';
import { open_page } from '../../harness/page.js';

test('how long each message shows, and whether it warns', async () => {
  const rows = [
    ["Couldn't play: " + HOSTILE.title, undefined, 7000, true],
    ['Bookmark saved', undefined, 2500, false],
    ['Finished: No Way Home', undefined, 7000, true],
    ['PC says hello', true, 7000, true],
    ["Couldn't play", false, 2500, false],
  ];
  for (const [text, flag, ms, warn] of rows) {
    const page = await open_page();
    const line = page.$('#toast');
    assert.equal(line.classList.contains('on'), false);
    if (flag === undefined) page.modules.toast(text);
    else page.modules.toast(text, flag);
    assert.equal(line.textContent, text);
    assert.equal(line.classList.contains('on'), true, text);
    assert.equal(line.classList.contains('warn'), warn, text);
    await page.advance(ms - 1);
    assert.equal(line.classList.contains('on'), true, text);
    await page.advance(1);
    assert.equal(line.classList.contains('on'), false, text);
  }
});

test('texts from outside show literally', async () => {
  const page = await open_page();
  for (const text of [HOSTILE.title, HOSTILE.path, HOSTILE.id]) {
    page.modules.toast(text);
    assert.equal(page.$('#toast').children.length, 0);
    expect_shows(page.$('#toast'), text);
  }
  expect_no_injection(page);
});

test('a second toast 1 s after a warning shows at once and keeps its own time', async () => {
  const page = await open_page();
  const line = page.$('#toast');
  page.modules.toast("Couldn't play: a.mp3");
  await page.advance(1000);
  page.modules.toast('Bookmark saved');
  assert.equal(line.textContent, 'Bookmark saved');
  assert.equal(line.classList.contains('warn'), false);
  await page.advance(2499);
  assert.equal(line.classList.contains('on'), true);
  await page.advance(1);
  assert.equal(line.classList.contains('on'), false);
  await page.advance(10000);
  assert.equal(line.classList.contains('on'), false, 'the warning\'s old hide did not come back');
});

test('error texts for toasts: plain strings and errors alike', async () => {
  const page = await open_page();
  const { error_text } = page.modules;
  assert.equal(error_text('That folder wasn\'t found'), 'That folder wasn\'t found');
  assert.equal(error_text(new page.window.Error('boom')), 'boom');
  assert.equal(error_text(null), 'null');
});

test('no toast line: nothing happens', async () => {
  const page = await open_page();
  page.$('#toast').remove();
  page.modules.toast('anything');
  assert.deepEqual(page.errors, []);
});
