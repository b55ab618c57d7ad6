// The start sequence and the closing hand-shake, with parts that stand in for
// the library, player, PC and update pieces and send the commands those
// pieces send.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { held } from '../../harness/fake_bridge.js';
import { open_page } from '../../harness/page.js';

// Parts whose steps call the native side as the real pieces do, and log when
// each hook runs.
function recording_parts(log, extra = {}) {
  return ({ call_command, call_background, state }) => ({
    library: {
      async reload_library() {
        log.push('reload');
        const [books] = await Promise.all([
          call_command('library').catch(() => []),
          call_command('progress_all').catch(() => ({})),
          call_command('roots').catch(() => []),
        ]);
        state.library_books = books;
        state.books_by_id = new Map(books.map((b) => [b.id, b]));
        log.push('reloaded');
      },
      poll_scan() {
        log.push('poll_scan');
        return call_background('scan_state').catch(() => {});
      },
    },
    player: {
      reopen_at_start() {
        log.push('reopen');
      },
      record_place_now() {
        log.push('record_place_now');
        call_background('progress_set', { id: 'b1', p: { rel: 'a.mp3', t: 12 } }).catch(() => {});
      },
      openBook: (book, play) => log.push(`openBook ${book.id} ${play}`),
    },
    panel: {
      render_panel: () => log.push('render_panel'),
      showBook: (book) => log.push(`showBook ${book.id}`),
    },
    pc: {
      async poll_pc() {
        log.push('poll_pc');
        await call_background('pc_state').catch(() => {});
      },
      joined: () => extra.joined === true,
      start_joined() {
        log.push('start_joined');
      },
      auto_connect() {
        log.push('auto_connect');
      },
    },
    updates: {
      poll_updates: () => log.push('poll_updates'),
    },
    ...(extra.parts || {}),
  });
}

test('requests leave in order, and each step waits for what it needs', async () => {
  const log = [];
  const page = await open_page({
    parts: recording_parts(log),
    answers: { library: held(), pc_state: held() },
  });
  const { bridge } = page;
  assert.deepEqual(bridge.names(), ['plugin:event|listen', 'library', 'progress_all', 'roots']);
  assert.deepEqual(bridge.calls[0].args, { event: 'books-close' });
  assert.deepEqual(log, ['reload']);

  bridge.open('library')[0].resolve([{ id: 'b1', title: 'One' }]);
  await page.settle();
  assert.deepEqual(log, ['reload', 'reloaded', 'reopen', 'poll_scan', 'poll_pc']);
  assert.deepEqual(bridge.names().slice(4), ['scan_state', 'pc_state']);
  assert.deepEqual(page.clock.pending(), [], 'no timer before the first PC state is in');

  bridge.open('pc_state')[0].resolve({ joined: false });
  await page.settle();
  assert.deepEqual(log.slice(5), ['auto_connect']);
  assert.deepEqual(page.errors, []);
});

test('timers: PC state every 3 s, join attempts every 60 s, updates at 15 s and then every 6 h', async () => {
  const log = [];
  const page = await open_page({ parts: recording_parts(log) });
  const count = (what) => log.filter((l) => l === what).length;
  assert.equal(count('poll_pc'), 1);
  assert.equal(count('auto_connect'), 1);
  await page.advance(2999);
  assert.equal(count('poll_pc'), 1);
  await page.advance(1);
  assert.equal(count('poll_pc'), 2);
  await page.advance(15000 - 3000 - 1);
  assert.equal(count('poll_updates'), 0);
  await page.advance(1);
  assert.equal(count('poll_updates'), 1);
  await page.advance(60000 - 15000);
  assert.equal(count('auto_connect'), 2);
  assert.equal(count('poll_pc'), 21);
  await page.advance(6 * 3600 * 1000 - 60000);
  assert.equal(count('poll_updates'), 2);
  assert.equal(count('auto_connect'), 361);
});

test('a joined PC: its book list and a sync start after the first poll', async () => {
  const log = [];
  await open_page({ parts: recording_parts(log, { joined: true }) });
  assert.deepEqual(log.slice(-3), ['poll_pc', 'start_joined', 'auto_connect']);
});

test('a step that throws does not stop the later steps or the timers', async () => {
  const log = [];
  const page = await open_page({
    parts: recording_parts(log, {
      parts: {
        player: {
          reopen_at_start() {
            throw new Error('broken reopen');
          },
        },
      },
    }),
  });
  assert.ok(log.includes('poll_scan') && log.includes('auto_connect'), log.join());
  assert.equal(page.clock.pending().length, 4);
  assert.equal(page.errors.length, 1, 'the failure is reported');
});

test('a piece that throws while it installs is left out; the page still starts', async () => {
  const log = [];
  const page = await open_page({
    parts: recording_parts(log, {
      parts: {
        player: {
          install() {
            throw new Error('broken player');
          },
        },
      },
    }),
  });
  assert.ok(page.$('#q'));
  assert.ok(page.window.__booksApi);
  assert.deepEqual(log, ['reload', 'reloaded', 'poll_scan', 'poll_pc', 'auto_connect']);
  assert.equal(page.errors.length, 1);
});

test('without a bridge the frame still draws and nothing throws', async () => {
  const log = [];
  const page = await open_page({ parts: recording_parts(log), bridge: false });
  assert.ok(page.$('#q'));
  assert.deepEqual(log, ['reload', 'reloaded', 'reopen', 'poll_scan', 'poll_pc', 'auto_connect']);
  await page.advance(3000);
  assert.deepEqual(page.errors, []);
});

test('closing: the place is sent at once, quit 250 ms later', async () => {
  const log = [];
  const page = await open_page({ parts: recording_parts(log) });
  const { bridge } = page;
  bridge.reset();
  bridge.emit('books-close');
  await page.settle();
  assert.deepEqual(log.slice(-1), ['record_place_now']);
  assert.deepEqual(bridge.names(), ['progress_set']);
  await page.advance(249);
  assert.deepEqual(bridge.names(), ['progress_set']);
  await page.advance(1);
  assert.deepEqual(bridge.names(), ['progress_set', 'quit']);
});

test('closing with a failing save still quits, and a failing quit is not an error', async () => {
  const log = [];
  const page = await open_page({
    parts: recording_parts(log, {
      parts: {
        player: {
          record_place_now() {
            throw new Error('no place');
          },
        },
      },
    }),
    answers: { quit: undefined },
  });
  page.bridge.reset();
  page.bridge.emit('books-close');
  await page.advance(250);
  assert.deepEqual(page.bridge.names(), ['quit']);
  assert.equal(page.errors.length, 1);
});

// The panel follows a resize by itself (narrow_layout.test.js): the start
// installs nothing on its behalf.
test('hiding and unloading save the place; a resize is not the start\'s to follow', async () => {
  const log = [];
  const page = await open_page({ parts: recording_parts(log) });
  const { window, document } = page;
  log.length = 0;
  Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
  document.dispatchEvent(new window.Event('visibilitychange'));
  assert.deepEqual(log, []);
  Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
  document.dispatchEvent(new window.Event('visibilitychange'));
  window.dispatchEvent(new window.Event('beforeunload'));
  await page.resize(860);
  await page.resize(861);
  assert.deepEqual(log, ['record_place_now', 'record_place_now']);
});

test('__booksApi: set before the library arrives; unknown ids do nothing', async () => {
  const log = [];
  const page = await open_page({ parts: recording_parts(log), answers: { library: held() } });
  const api = page.window.__booksApi;
  assert.ok(api, 'set while the library is still loading');
  api.openBook('b1', true);
  api.showBook('b1');
  assert.deepEqual(log, ['reload']);
  assert.deepEqual(JSON.parse(JSON.stringify(api.state())), { fi: 0, prog: {} });

  page.bridge.open('library')[0].resolve([{ id: 'b1', title: 'One' }, { id: '__proto__', title: 'Odd' }]);
  await page.settle();
  api.openBook('b1', 1);
  api.showBook('b1');
  api.openBook('b2', true);
  api.openBook('toString', true);
  api.openBook('__proto__', false);
  assert.deepEqual(log.filter((l) => /^(openBook|showBook)/.test(l)), [
    'openBook b1 true',
    'showBook b1',
    'openBook __proto__ false',
  ]);
  const { state } = page.modules;
  state.current_book = state.books_by_id.get('b1');
  state.panel_book = state.books_by_id.get('__proto__');
  state.file_index = 2;
  const snapshot = api.state();
  assert.equal(snapshot.cur, 'b1');
  assert.equal(snapshot.view, '__proto__');
  assert.equal(snapshot.fi, 2);
  assert.equal(snapshot.prog, state.progress_map);
});
