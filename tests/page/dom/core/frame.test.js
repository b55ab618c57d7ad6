// The page frame as the shipped script draws it, and the search box in the
// header: what a keystroke, the clear button, Escape and Ctrl+F do.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { open_page } from '../../harness/page.js';

const shape = (el) =>
  [...el.children].map((c) => `${c.tagName.toLowerCase()}${c.id ? '#' + c.id : ''}.${c.getAttribute('class') || ''}`);

test('frame: ids, classes and order', async () => {
  const page = await open_page({ entry: 'main' });
  assert.deepEqual(shape(page.$('#app')), ['div.lib', 'aside#side.side hidden', 'div#mini.mini', 'div#toast.toast']);
  assert.deepEqual(shape(page.$('.lib')), ['header.', 'div#libbody.']);
  assert.deepEqual(shape(page.$('header')), ['svg.logo', 'div.word', 'div.search', 'button#gear.icon-btn']);
  assert.deepEqual(shape(page.$('.search')), ['svg.', 'input#q.', 'button#qx.qx hidden']);
  assert.equal(page.$('header .word').innerHTML, 'TAV<b>RO</b><sup>BOOKS</sup>');
  const q = page.$('#q');
  assert.equal(q.getAttribute('placeholder'), 'Search books, authors, series');
  assert.equal(q.hasAttribute('type'), false);
  assert.equal(q.value, '');
  const qx = page.$('#qx');
  assert.equal(qx.title, 'Clear search');
  assert.equal(qx.getAttribute('aria-label'), 'Clear search');
  assert.equal(qx.textContent, '\u00d7');
  assert.equal(page.$('#gear').title, 'Settings');
  assert.equal(page.$('#libbody').getAttribute('style'), 'flex:1;display:flex;flex-direction:column;min-height:0');
  assert.equal(page.$$('#fbx-style').length, 1);
  assert.equal(page.window.__fbxOn, true);
  assert.deepEqual(page.errors, []);
  assert.deepEqual(page.dialogs, []);
});

test('the audio element is made at load with the stored volume and kept pitch', async () => {
  const page = await open_page({ entry: 'main', storage: { 'books.vol': '0.25' } });
  const audio = page.audio;
  assert.equal(audio.preload, 'auto');
  assert.equal(audio.preservesPitch, true);
  assert.equal(audio.volume, 0.25);
  assert.equal(audio.src, '');
  assert.equal(page.$$('audio').length, 0);
});

function search_parts(log) {
  return () => ({
    library: { render_library: () => log.push('render') },
    panel: { close_panel: () => log.push('close_panel') },
    player: { has_book: () => true },
    settings: { open_settings_box: () => log.push('settings') },
  });
}

test('search box: each keystroke sets the query and redraws at once', async () => {
  const log = [];
  const page = await open_page({ parts: search_parts(log) });
  const { state } = page.modules;
  const rows = [
    ['O', 'o', false],
    ['Owl ', 'owl', false],
    ['  ÉTÉ  Owl', 'été  owl', false],
    ['   ', '', false],
    ['', '', true],
  ];
  for (const [text, query, clear_hidden] of rows) {
    log.length = 0;
    await page.type('#q', text);
    assert.equal(state.search_query, query, JSON.stringify(text));
    assert.equal(page.$('#qx').classList.contains('hidden'), clear_hidden, JSON.stringify(text));
    assert.deepEqual(log, ['render'], JSON.stringify(text));
  }
});

test('search box: the clear button empties it and gives the focus back', async () => {
  const log = [];
  const page = await open_page({ parts: search_parts(log) });
  await page.type('#q', 'lantern');
  page.$('#q').blur();
  log.length = 0;
  await page.press('#qx');
  assert.equal(page.$('#q').value, '');
  assert.equal(page.modules.state.search_query, '');
  assert.equal(page.$('#qx').classList.contains('hidden'), true);
  assert.equal(page.document.activeElement, page.$('#q'));
  assert.deepEqual(log, ['render']);
});

test('search box: Escape empties it even with the panel open, and lets go of the focus', async () => {
  const log = [];
  const page = await open_page({ parts: search_parts(log) });
  page.document.body.classList.add('side-open');
  await page.type('#q', 'owl');
  log.length = 0;
  const event = await page.key('Escape');
  assert.equal(page.$('#q').value, '');
  assert.equal(page.modules.state.search_query, '');
  assert.equal(page.$('#qx').classList.contains('hidden'), true);
  assert.notEqual(page.document.activeElement, page.$('#q'));
  assert.deepEqual(log, ['render']);
  assert.equal(event.defaultPrevented, false);
});

test('Ctrl+F and Cmd+F focus the search box; in a field they are left to the web view', async () => {
  const log = [];
  const page = await open_page({ parts: search_parts(log) });
  for (const mods of [{ ctrlKey: true }, { metaKey: true }]) {
    page.$('#q').blur();
    for (const key of ['f', 'F']) {
      page.$('#q').blur();
      const event = await page.key(key, mods);
      assert.equal(page.document.activeElement, page.$('#q'), `${key} ${JSON.stringify(mods)}`);
      assert.equal(event.defaultPrevented, true);
    }
    const inside = await page.key('f', mods);
    assert.equal(inside.defaultPrevented, false);
  }
});

test('the gear opens the settings box', async () => {
  const log = [];
  const page = await open_page({ parts: search_parts(log) });
  await page.press('#gear');
  assert.deepEqual(log, ['settings']);
});
