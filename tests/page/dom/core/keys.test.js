// The keyboard: the key map with a book in the player, keys that belong to a
// field or a pop-up, and keys while a pop-up opened from a click is open.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { open_page } from '../../harness/page.js';

function player_parts(log, { has_book = true } = {}) {
  return ({ open_pop }) => ({
    player: {
      has_book: () => has_book,
      toggle_play: () => log.push('toggle_play'),
      skip: (s) => log.push(`skip ${s}`),
      chapterJump: (d) => log.push(`chapterJump ${d}`),
      setSpeed: (r) => log.push(`setSpeed ${r.toFixed(2)}`),
    },
    panel: {
      bookmark_box: () => log.push('bookmark_box'),
      close_panel: () => log.push('close_panel'),
    },
    settings: { open_settings_box: () => open_pop('<h3>SETTINGS</h3><input type="text" id="field"><button data-close>DONE</button>') },
  });
}

test('the key map with a book in the player', async () => {
  const rows = [
    [' ', {}, 'toggle_play', true],
    [' ', { ctrlKey: true }, 'toggle_play', true],
    ['ArrowLeft', {}, 'skip -15', true],
    ['ArrowRight', {}, 'skip 45', true],
    ['ArrowLeft', { shiftKey: true }, 'chapterJump -1', true],
    ['ArrowRight', { shiftKey: true }, 'chapterJump 1', true],
    ['[', {}, 'setSpeed 1.45', false],
    [']', {}, 'setSpeed 1.55', false],
    ['b', {}, 'bookmark_box', false],
    ['B', { ctrlKey: true }, 'bookmark_box', false],
    ['Escape', {}, '', false],
    ['x', {}, '', false],
    ['Enter', {}, '', false],
  ];
  const log = [];
  const page = await open_page({ parts: player_parts(log), storage: { 'books.back': '15', 'books.fwd': '45' } });
  page.audio.playbackRate = 1.5;
  for (const [key, mods, action, prevented] of rows) {
    log.length = 0;
    const event = await page.key(key, { target: page.document.body, ...mods });
    assert.deepEqual(log, action ? [action] : [], `${key} ${JSON.stringify(mods)}`);
    assert.equal(event.defaultPrevented, prevented, `${key} default`);
  }
});

test('speed keys start from 1 when the element reports no rate; Escape closes an open panel', async () => {
  const log = [];
  const page = await open_page({ parts: player_parts(log) });
  page.audio.playbackRate = 0;
  await page.key(']', { target: page.document.body });
  page.document.body.classList.add('side-open');
  await page.key('Escape', { target: page.document.body });
  assert.deepEqual(log, ['setSpeed 1.05', 'close_panel']);
});

test('without a book only Ctrl+F does something', async () => {
  const log = [];
  const page = await open_page({ parts: player_parts(log, { has_book: false }) });
  page.document.body.classList.add('side-open');
  for (const key of [' ', 'ArrowLeft', 'ArrowRight', '[', ']', 'b', 'Escape']) {
    const event = await page.key(key, { target: page.document.body });
    assert.equal(event.defaultPrevented, false, key);
  }
  assert.deepEqual(log, []);
});

test('keys typed into a field or inside a pop-up stay there', async () => {
  const log = [];
  const page = await open_page({ parts: player_parts(log) });
  const { document } = page;
  const area = document.createElement('textarea');
  const select = document.createElement('select');
  const text = document.createElement('input');
  text.type = 'text';
  const idea = document.createElement('div');
  idea.className = 'idea-wrap';
  idea.innerHTML = '<button>SEND</button>';
  page.$('#libbody').append(area, select, text, idea);
  for (const target of ['#q', area, select, text, idea.firstElementChild]) {
    for (const key of [' ', 'ArrowLeft', 'b', ']']) {
      const event = await page.key(key, { target });
      assert.equal(event.defaultPrevented, false);
    }
  }
  assert.deepEqual(log, []);
});

test('a pop-up opened by a click takes the keys from the control under it', async () => {
  const log = [];
  const page = await open_page({ parts: player_parts(log) });
  page.document.body.classList.add('side-open');
  // The gear keeps the focus after a click; the box must take it over.
  await page.press('#gear');
  const pop = page.$('.pop');
  assert.ok(pop, 'the box opened');
  assert.equal(page.document.activeElement, pop);
  const space = await page.key(' ');
  assert.deepEqual(log, [], 'Space does not toggle play under an open box');
  assert.equal(space.defaultPrevented, false);
  await page.key('ArrowLeft');
  await page.key('b');
  assert.deepEqual(log, []);
  await page.key('Escape');
  assert.equal(page.$$('.pop-wrap').length, 0, 'Escape closes the box');
  assert.deepEqual(log, [], 'and not the panel');
  // With the box gone, the page's keys work again.
  await page.key(' ', { target: page.document.body });
  assert.deepEqual(log, ['toggle_play']);
});

test('keys in a field of a pop-up stay in the pop-up; Escape there closes it', async () => {
  const log = [];
  const page = await open_page({ parts: player_parts(log) });
  await page.press('#gear');
  page.$('#field').focus();
  await page.key(' ');
  await page.key('f', { ctrlKey: true });
  assert.equal(page.document.activeElement, page.$('#field'), 'Ctrl+F is left to the web view there');
  await page.key('Escape');
  assert.equal(page.$$('.pop-wrap').length, 0);
  assert.deepEqual(log, []);
});
