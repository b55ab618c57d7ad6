// The library folders through the fake bridge: adding a suggested folder,
// picking one, REMOVE, LOOK FOR NEW BOOKS and PICK THEM UP AGAIN, with the
// commands each sends, its toasts, and its failures.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { make_book, open_library, place } from '../../harness/books.js';
import { fail } from '../../harness/fake_bridge.js';

// A page settled after its start, with its recorded calls forgotten.
async function quiet_page(options = {}) {
  const log = [];
  const page = await open_library({
    ...options,
    parts: () => ({ settings: { open_settings_box: () => log.push('open_settings_box') } }),
  });
  page.bridge.reset();
  return { page, log, close: () => log.push('close') };
}

test('add_folder: the folder, the list again, the scan followed, the view drawn', async () => {
  const rows = [
    ['added', {}, ['add_root', 'roots', 'scan_state'], null, ['/lib', '/new']],
    ['refused', { add_root: fail("That folder wasn't found") }, ['add_root'], ["That folder wasn't found", true], []],
    ['the list fails', { roots: fail('settings unreadable') }, ['add_root', 'roots'], ['settings unreadable', false], []],
  ];
  for (const [name, answers, calls, toast, roots] of rows) {
    const { page } = await quiet_page({ roots: [], answers: { add_root: null, ...answers } });
    if (!('roots' in answers)) page.bridge.answer('roots', ['/lib', '/new']);
    await page.modules.add_folder(' /new ');
    await page.settle();
    assert.deepEqual(page.bridge.names(), calls, name);
    assert.deepEqual(page.bridge.calls[0].args, { path: ' /new ' }, `${name}: the path goes as given`);
    assert.deepEqual(page.toast(), toast, name);
    assert.deepEqual(JSON.parse(JSON.stringify(page.modules.state.library_roots)), roots, name);
    assert.equal(!!page.$('.welcome'), roots.length === 0, name);
  }
});

test('pick_folder: cancelled, picked, refused', async () => {
  const rows = [
    ['cancelled', { pick_root: '' }, ['pick_root'], null],
    ['picked', { pick_root: '/picked', roots: ['/picked'] }, ['pick_root', 'roots', 'scan_state'], null],
    ['not a folder', { pick_root: fail("That folder wasn't found") }, ['pick_root'], ["That folder wasn't found", true]],
    ['the list fails', { pick_root: '/picked', roots: fail('no') }, ['pick_root', 'roots'], ['no', false]],
  ];
  for (const [name, answers, calls, toast] of rows) {
    const { page } = await quiet_page({ roots: [], answers });
    await page.modules.pick_folder();
    await page.settle();
    assert.deepEqual(page.bridge.names(), calls, name);
    assert.deepEqual(page.toast(), toast, name);
  }
});

test('REMOVE: no question; the box closes, the scan is followed, the box opens again', async () => {
  const book = make_book('a');
  const ok = await quiet_page({ books: [book], answers: { remove_root: null } });
  const drawn = ok.page.$('#libbody').innerHTML;
  await ok.page.modules.remove_folder('/lib', ok.close);
  await ok.page.settle();
  assert.deepEqual(ok.page.bridge.calls.map((c) => [c.cmd, c.args]), [['remove_root', { path: '/lib' }], ['scan_state', {}]]);
  assert.deepEqual(ok.log, ['close', 'open_settings_box']);
  assert.equal(ok.page.$('#libbody').innerHTML, drawn, 'the view waits for the rescan');

  const refused = await quiet_page({ answers: { remove_root: fail('bad') } });
  await refused.page.modules.remove_folder('/lib', refused.close);
  assert.deepEqual(refused.page.bridge.names(), ['remove_root']);
  assert.deepEqual(refused.log, [], 'the box stays open');
  assert.equal(refused.page.toast(), null);
});

test('LOOK FOR NEW BOOKS: the box closes, the scan is followed, a toast', async () => {
  const ok = await quiet_page({ answers: { rescan: null } });
  await ok.page.modules.look_for_new_books(ok.close);
  await ok.page.settle();
  assert.deepEqual(ok.page.bridge.names(), ['rescan', 'scan_state']);
  assert.deepEqual(ok.log, ['close']);
  assert.deepEqual(ok.page.toast(), ['Looking for new books...', false]);

  const refused = await quiet_page({ answers: { rescan: fail('busy') } });
  await refused.page.modules.look_for_new_books(refused.close);
  assert.deepEqual(refused.page.bridge.names(), ['rescan']);
  assert.deepEqual(refused.log, []);
  assert.equal(refused.page.toast(), null);
});

test('PICK THEM UP AGAIN: the count, the whole progress map afresh, the views drawn', async () => {
  const current = make_book('current');
  const other = make_book('other');
  const rows = [
    ['three', 3, {}, ['Picked up 3 places from Smart AudioBook Player', false], 2500],
    ['one', 1, {}, ['Picked up 1 place from Smart AudioBook Player', false], 2500],
    ['none', 0, {}, ["Nothing new to pick up (books you've listened to here keep their place)", true], 7000],
    ['the import fails', fail('position file unreadable'), {},
      ["Couldn't pick up places - position file unreadable", true], 7000],
    ['the map fails', 2, { progress_all: fail('disk') }, ['Picked up 2 places from Smart AudioBook Player', false], 2500],
  ];
  for (const [name, imported, answers, toast, shown_ms] of rows) {
    const { page, close, log } = await quiet_page({ books: [current, other] });
    const { state } = page.modules;
    state.current_book = state.books_by_id.get(current.id);
    state.progress_map[current.id] = place(current, 10, { at: 999 });
    state.progress_map[other.id] = place(other, 10, { at: 999 });
    page.bridge.answer('import_again', imported);
    page.bridge.answer('progress_all', answers.progress_all || {
      [current.id]: place(current, 300, { at: 5, src: 'sabp' }),
      [other.id]: place(other, 300, { at: 5, src: 'sabp' }),
    });
    await page.modules.pick_up_places_again(close);
    assert.deepEqual(page.bridge.names(), ['import_again', 'progress_all'], name);
    assert.deepEqual(page.toast(), toast, name);
    assert.deepEqual(log, ['close'], name);
    const kept = !!answers.progress_all;
    assert.equal(state.progress_map[current.id].t, kept ? 10 : 300, `${name}: the current book's entry included, no merging`);
    assert.equal(page.$(`.card[data-id="${other.id}"] .prog i`).style.width, kept ? '1.7%' : '50.0%',
      `${name}: the cards drawn again`);
    await page.advance(shown_ms - 1);
    assert.ok(page.toast(), name);
    await page.advance(1);
    assert.equal(page.toast(), null, `${name}: hidden after ${shown_ms} ms`);
  }
});
