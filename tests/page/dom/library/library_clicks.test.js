// The one click listener of the library view, the welcome screen and the
// mini player bar: which target wins, what each does, and what it stores; and
// the sort menu's change.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { make_book, open_library } from '../../harness/books.js';

// The real player, and a panel stand-in that logs the books it is asked to show.
const logging_parts = (log) => (m) => ({
  player: m.player_part,
  panel: {
    showBook: (book) => log.push(`showBook ${book.id}`),
  },
});

function with_mini_bar(page) {
  // The panel piece draws the mini bar; these are the elements it holds.
  page.$('#mini').innerHTML = '<div class="ph">cover</div><div class="tt">Title<div class="a">ch</div></div>' +
    '<button class="skipb mback"><svg><path d=""/></svg></button><button class="mplay"><svg><path d=""/></svg></button>';
}

test('each target and its action, in the order of precedence', async () => {
  const saga = make_book('saga', { title: 'Saga one', series: 'Saga' });
  const loose = make_book('loose', { title: 'Loose' });
  const log = [];
  const page = await open_library({ books: [saga, loose], parts: logging_parts(log), storage: { 'books.back': '15' } });
  const { state } = page.modules;
  const stored = (key) => page.window.localStorage.getItem(key);

  await page.press('.card[data-id="/lib/loose"] .t');
  assert.deepEqual(log.splice(0), ['showBook /lib/loose'], 'a card opens its book in the panel');

  await page.press('h2[data-shelf="Saga"] .tw');
  assert.equal(state.collapsed_shelves.Saga, true, 'SHOW/HIDE folds like the rest of the head');
  assert.equal(stored('books.collapsed'), '{"Saga":true}');
  assert.equal(page.$('h2[data-shelf="Saga"]').parentElement.querySelector('.grid'), null);
  await page.press('h2[data-shelf="Saga"]');
  assert.equal(stored('books.collapsed'), '{"Saga":false}', 'unfolded again, and the entry stays');
  assert.ok(page.$('h2[data-shelf="Saga"]').parentElement.querySelector('.grid'));

  await page.press('[data-f="series"]');
  assert.equal(state.library_filter, 'series');
  assert.equal(stored('books.filter'), '"series"');
  await page.press('.card.grp .cv');
  assert.equal(state.open_group, 'Saga', 'a group card is a card too, but opens its page');
  assert.deepEqual(log, []);
  assert.equal(page.$('.shelves').scrollTop, 0);
  assert.equal(page.$('.shelves').scrollLeft, 0);
  await page.press('[data-grpback]');
  assert.equal(state.open_group, null, 'the back chip');
  assert.ok(page.$('.card.grp'));
  await page.press('.card.grp .t');
  await page.press('[data-f="series"]');
  assert.equal(state.open_group, null, 'a filter chip closes the group page, even the chosen one');

  with_mini_bar(page);
  await page.press('#mini .tt .a');
  assert.deepEqual(log.splice(0), [], 'no book: the bar opens nothing');
  page.modules.player.openBook(saga, false, 100);
  page.audio.loaded({ duration: 600 });
  await page.settle();
  await page.press('#mini .mplay svg');
  assert.equal(page.audio.paused, false, 'its play button plays');
  await page.press('#mini .mback path');
  assert.equal(page.modules.place.bookTime(), 85, 'its back button goes back the stored length');
  await page.press('#mini .mplay');
  assert.equal(page.audio.paused, true, 'and pauses again');
  await page.press('#mini .ph');
  assert.deepEqual(log.splice(0), ['showBook /lib/saga']);
  assert.deepEqual(page.errors, []);
});

test('a card whose book left the library ignores the click', async () => {
  const log = [];
  const page = await open_library({ books: [make_book('a')], parts: logging_parts(log) });
  page.modules.state.books_by_id = new Map();
  await page.press('.card .t');
  assert.deepEqual(log, []);
});

test('the fold and the filter survive a restart', async () => {
  const books = [make_book('a', { series: 'Saga' })];
  const first = await open_library({ books });
  await first.press('h2[data-shelf="Saga"]');
  await first.press('[data-f="new"]');
  const storage = {};
  for (const key of ['books.collapsed', 'books.filter']) storage[key] = first.window.localStorage.getItem(key);
  const again = await open_library({ books, storage });
  assert.equal(again.$('[data-f="new"]').classList.contains('on'), true);
  await again.press('[data-f="all"]');
  assert.equal(again.$('h2[data-shelf="Saga"] .tw').textContent, 'SHOW');
  assert.equal(again.$('h2[data-shelf="Saga"]').parentElement.querySelector('.grid'), null);
});

test('the welcome screen: a suggestion adds it, PICK A FOLDER... picks', async () => {
  const page = await open_library({
    roots: [],
    answers: { suggest_roots: ['/home/r/Audiobooks'], add_root: null, pick_root: '' },
  });
  page.bridge.answer('roots', ['/home/r/Audiobooks']);
  await page.press('[data-root]');
  const after_add = page.bridge.calls.filter((c) => ['add_root', 'roots', 'scan_state'].includes(c.cmd)).slice(-3);
  assert.deepEqual(after_add.map((c) => [c.cmd, c.args]),
    [['add_root', { path: '/home/r/Audiobooks' }], ['roots', {}], ['scan_state', {}]]);
  assert.equal(page.$('.welcome'), null, 'the browsing view follows');
  assert.equal(page.$('.shelves .empty').textContent, 'No books found yet in your library folders.Settings (the gear) \u2192 ADD FOLDER.');

  page.modules.state.library_roots = [];
  page.modules.library_part.render_library();
  await page.settle();
  page.bridge.reset();
  await page.press('#pickroot');
  assert.deepEqual(page.bridge.names(), ['pick_root'], 'cancelled: nothing follows');
  assert.equal(page.$('#toast').classList.contains('on'), false);
});

test('the sort menu keeps the chosen order and draws again', async () => {
  const books = [make_book('b', { title: 'Bee' }), make_book('a', { title: 'Ant' })];
  const page = await open_library({ books });
  const menu = page.$('#sortby');
  menu.value = 'title';
  menu.dispatchEvent(new page.window.Event('change', { bubbles: true }));
  await page.settle();
  assert.equal(page.modules.state.library_sort, 'title');
  assert.equal(page.window.localStorage.getItem('books.sort'), '"title"');
  assert.deepEqual(page.$$('.card .t').map((t) => t.textContent), ['Ant', 'Bee']);
  assert.equal(page.$('#sortby').value, 'title');
});
