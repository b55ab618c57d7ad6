// What the page does with its stored settings at load: good values are used,
// bad ones fall back one by one, and no stored value or broken storage can
// keep the page from drawing. Also the file URLs of local files.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { HOSTILE } from '../../harness/injection.js';
import { open_page, plain } from '../../harness/page.js';


test('stored settings reach the page', async () => {
  const page = await open_page({
    storage: {
      'books.back': '15',
      'books.fwd': '60',
      'books.smart': 'false',
      'books.vol': '0.3',
      'books.last': JSON.stringify(HOSTILE.id),
      'books.filter': '"done"',
      'books.sort': '"recent"',
      'books.collapsed': '{"NEW":true}',
    },
  });
  const { settings, state } = page.modules;
  assert.deepEqual(plain(settings), { back: 15, fwd: 60, smart: false, vol: 0.3, last: HOSTILE.id });
  assert.equal(state.library_filter, 'done');
  assert.equal(state.library_sort, 'recent');
  assert.deepEqual(plain(state.collapsed_shelves), { NEW: true });
  assert.equal(page.audio.volume, 0.3);
});

test('bad stored values: each falls back, and the page draws', async () => {
  const page = await open_page({
    entry: 'main',
    storage: {
      'books.vol': '1.5',
      'books.collapsed': 'null',
      'books.back': '"x"',
      'books.fwd': '-3',
      'books.smart': '"yes"',
      'books.last': '{"id":1}',
      'books.filter': '"__proto__"',
      'books.sort': '{',
    },
  });
  assert.ok(page.$('#app .lib header #q'), 'the frame is drawn');
  assert.equal(page.audio.volume, 1);
  assert.deepEqual(page.errors, []);
  assert.equal(page.window.localStorage.getItem('books.vol'), '1.5', 'reading never rewrites');
});

test('bad stored values seen by the test entry', async () => {
  const page = await open_page({
    storage: { 'books.vol': 'NaN', 'books.back': '"x"', 'books.collapsed': '[1]', 'books.sort': '"title "' },
  });
  const { settings, state } = page.modules;
  assert.equal(settings.vol, 1);
  assert.equal(settings.back, 30);
  assert.equal(state.library_sort, 'lib');
  assert.deepEqual(plain(state.collapsed_shelves), {});
});

test('storage switched off: defaults, a page that draws, writes dropped', async () => {
  const page = await open_page({ storage: null });
  assert.ok(page.$('#app .lib header #q'));
  const { read_setting, settings, write_setting } = page.modules;
  assert.equal(settings.vol, 1);
  assert.equal(page.audio.volume, 1);
  assert.equal(read_setting('books.pcip'), '127.0.0.1');
  assert.equal(write_setting('books.vol', 0.5), true);
  assert.deepEqual(page.errors, []);
});

test('file URLs: the shell\'s URL for a path; none for no path or no file server', async () => {
  const page = await open_page();
  const { file_url } = page.modules;
  const url = file_url(HOSTILE.path);
  assert.equal(url, page.window.__TAVRO__.convertFileSrc(HOSTILE.path));
  assert.ok(url.startsWith('http://127.0.0.1:'));
  assert.equal(file_url(''), null);
  assert.equal(file_url(null), null);
  const off = await open_page({ file_server: false });
  assert.equal(off.modules.file_url('/books/a.mp3'), null);
  const none = await open_page({ bridge: false });
  assert.equal(none.modules.file_url('/books/a.mp3'), null);
});

test('the app version comes from the shell\'s app module, loaded on demand', async () => {
  const page = await open_page();
  page.bridge.reset();
  assert.equal(await page.modules.app_version(), '0.1.36');
  assert.deepEqual(page.bridge.names(), ['plugin:app|version']);
});
