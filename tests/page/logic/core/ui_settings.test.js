// The settings reader over bad stored values: whatever a key holds, the page
// gets a value of the right type and range, and one bad key never stops the
// others from loading. Also what must never be written.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { load_ui_settings, read_setting, SETTING_KEYS, settings, write_setting } from '../../../../web/core/ui_settings.js';

function storage(entries = {}) {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (key) => (map.has(key) ? map.get(key) : null),
    setItem: (key, value) => map.set(key, String(value)),
  };
}

const DEFAULTS = {
  'books.back': 30,
  'books.fwd': 30,
  'books.smart': true,
  'books.vol': 1,
  'books.last': '',
  'books.filter': 'all',
  'books.sort': 'lib',
  'books.collapsed': {},
  'books.pcoff': false,
  'books.pcip': '127.0.0.1',
  'idea.draft': { text: '', from: '' },
};

const plain = (v) => JSON.parse(JSON.stringify(v));

test('every key reads its default when nothing is stored', () => {
  assert.deepEqual(SETTING_KEYS.sort(), Object.keys(DEFAULTS).sort());
  for (const [key, value] of Object.entries(DEFAULTS)) {
    assert.deepEqual(plain(read_setting(key, storage())), value, key);
  }
});

test('stored values: kept when they pass, the default otherwise', () => {
  // [key, stored text, value read]
  const rows = [
    ['books.back', '15', 15],
    ['books.back', '60', 60],
    ['books.fwd', '5', 5],
    // A jump is one the settings box offers; any other number is the default.
    ['books.back', '2.5', 30],
    ['books.back', '1e308', 30],
    ['books.fwd', '1e308', 30],
    ['books.back', '61', 30],
    ['books.fwd', '25', 30],
    ['books.fwd', '4.999', 30],
    ['books.back', '3600', 30],
    ['books.vol', '1e-400', 0],
    ['books.vol', '1e308', 1],
    ['books.back', '"x"', 30],
    ['books.back', '0', 30],
    ['books.back', '-10', 30],
    ['books.back', 'null', 30],
    ['books.back', '1e999', 30],
    ['books.back', 'not json', 30],
    ['books.back', '', 30],
    ['books.fwd', '"15"', 30],
    ['books.fwd', '[15]', 30],
    ['books.smart', 'false', false],
    ['books.smart', '0', true],
    ['books.smart', '"false"', true],
    ['books.vol', '0', 0],
    ['books.vol', '0.35', 0.35],
    ['books.vol', '1', 1],
    ['books.vol', '1.5', 1],
    ['books.vol', '-0.1', 1],
    ['books.vol', 'null', 1],
    ['books.vol', '"0.5"', 1],
    ['books.last', '"/books/a|part 2"', '/books/a|part 2'],
    ['books.last', '42', ''],
    ['books.last', 'null', ''],
    ['books.filter', '"done"', 'done'],
    ['books.filter', '"Done"', 'all'],
    ['books.filter', '"__proto__"', 'all'],
    ['books.filter', '3', 'all'],
    ['books.sort', '"recent"', 'recent'],
    ['books.sort', '"toString"', 'lib'],
    ['books.sort', 'true', 'lib'],
    ['books.pcoff', 'true', true],
    ['books.pcoff', '"true"', false],
    ['books.pcoff', '1', false],
    ['books.pcip', '"192.168.1.20:47822"', '192.168.1.20:47822'],
    ['books.pcip', '{}', '127.0.0.1'],
    ['books.collapsed', 'null', {}],
    ['books.collapsed', '[true]', {}],
    ['books.collapsed', '"x"', {}],
    ['books.collapsed', '{"NEW":true,"DONE":false,"bad":1,"worse":null}', { NEW: true, DONE: false }],
    ['books.collapsed', '{"__proto__":true}', { ['__proto__']: true }],
    ['idea.draft', '{"text":"more speed","from":"me@home"}', { text: 'more speed', from: 'me@home' }],
    ['idea.draft', '{"text":"more speed"}', { text: '', from: '' }],
    ['idea.draft', '{"text":1,"from":""}', { text: '', from: '' }],
    ['idea.draft', '"text"', { text: '', from: '' }],
    ['idea.draft', 'null', { text: '', from: '' }],
  ];
  for (const [key, text, value] of rows) {
    const got = read_setting(key, storage({ [key]: text }));
    assert.deepEqual(plain(got), plain(value), `${key} = ${text}`);
  }
});

test('folded shelves come back without a prototype', () => {
  const got = read_setting('books.collapsed', storage({ 'books.collapsed': '{"__proto__":true,"A":true}' }));
  assert.equal(Object.getPrototypeOf(got), null);
  assert.equal(got.A, true);
  assert.equal(got.toString, undefined);
});

test('one bad key leaves the others as stored', () => {
  const store = storage({
    'books.vol': '1.5',
    'books.back': '15',
    'books.collapsed': 'null',
    'books.sort': '"title"',
    'books.filter': '{"x":1}',
    'books.last': '"/b/1"',
  });
  const view = load_ui_settings(store);
  assert.deepEqual(plain(view), { library_filter: 'all', library_sort: 'title', collapsed_shelves: {} });
  assert.deepEqual({ ...settings }, { back: 15, fwd: 30, smart: true, vol: 1, last: '/b/1' });
});

test('a storage that throws reads as defaults', () => {
  const broken = {
    getItem() {
      throw new Error('SecurityError');
    },
    setItem() {
      throw new Error('QuotaExceededError');
    },
  };
  assert.equal(read_setting('books.vol', broken), 1);
  assert.equal(write_setting('books.vol', 0.5, broken), true);
});

test('values that fail their check are never written', () => {
  const rows = [
    ['books.back', NaN, false],
    ['books.back', Infinity, false],
    ['books.back', 0, false],
    ['books.back', 45, true],
    ['books.back', 1e308, false],
    ['books.fwd', 7, false],
    ['books.vol', 1.2, false],
    ['books.vol', 0.4, true],
    ['books.sort', 'title', true],
    ['books.sort', 'newest', false],
    ['books.smart', 'yes', false],
  ];
  for (const [key, value, written] of rows) {
    const store = storage();
    assert.equal(write_setting(key, value, store), written, `${key} = ${value}`);
    assert.equal(store.map.has(key), written, `${key} = ${value}`);
    if (written) assert.deepEqual(JSON.parse(store.map.get(key)), value);
  }
  const store = storage();
  write_setting('books.collapsed', { A: true, B: 'x' }, store);
  assert.equal(store.map.get('books.collapsed'), '{"A":true}');
});
