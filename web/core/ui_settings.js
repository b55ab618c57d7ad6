// The page's own settings in local storage: every key, its default and the
// check its stored value must pass. A stored value of the wrong type or range
// (written by an older page, edited by hand, or cut short) reads as the
// default, so one bad value can never break the page for good.
//
// `settings` (UiSettings) and the library's stored view state are filled once
// at script load by `load_ui_settings`; "books.pcoff", "books.pcip" and
// "idea.draft" are read where they are used, through `read_setting`.

import { read_local, write_local } from './storage.js';

const is_text = (v) => typeof v === 'string';
const is_bool = (v) => typeof v === 'boolean';
// The jump lengths the settings box offers, in seconds; a stored jump is one
// of them (a huge one would show as "1e+308" and jump to the start).
export const JUMPS = [5, 10, 15, 20, 30, 45, 60];
const is_jump = (v) => JUMPS.includes(v);
const is_volume = (v) => Number.isFinite(v) && v >= 0 && v <= 1;
const is_plain_object = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const one_of = (...keys) => (v) => keys.includes(v);

export const FILTERS = ['all', 'on', 'new', 'done', 'series', 'authors'];
export const SORTS = ['lib', 'title', 'author', 'recent', 'long'];

// Shelf name to "folded"; only boolean entries survive, in a map without a
// prototype since the names come from the library.
function folded_shelves(value) {
  const out = Object.create(null);
  if (!is_plain_object(value)) return out;
  for (const [name, folded] of Object.entries(value)) {
    if (is_bool(folded)) out[name] = folded;
  }
  return out;
}

function idea_draft(value) {
  if (is_plain_object(value) && is_text(value.text) && is_text(value.from)) {
    return { text: value.text, from: value.from };
  }
  return { text: '', from: '' };
}

// Each key either has a `fallback` for values its `check` refuses, or a `make`
// that builds the value to use from whatever was stored.
const KEYS = {
  'books.back': { fallback: 30, check: is_jump },
  'books.fwd': { fallback: 30, check: is_jump },
  'books.smart': { fallback: true, check: is_bool },
  'books.vol': { fallback: 1, check: is_volume },
  'books.last': { fallback: '', check: is_text },
  'books.filter': { fallback: 'all', check: one_of(...FILTERS) },
  'books.sort': { fallback: 'lib', check: one_of(...SORTS) },
  'books.collapsed': { make: folded_shelves },
  'books.pcoff': { fallback: false, check: is_bool },
  'books.pcip': { fallback: '127.0.0.1', check: is_text },
  'idea.draft': { make: idea_draft },
};

export const SETTING_KEYS = Object.keys(KEYS);

// The checked value of one key; `storage` is for tests.
export function read_setting(key, storage) {
  const rule = KEYS[key];
  if (!rule) throw new Error('unknown setting ' + key);
  const value = read_local(key, undefined, storage);
  if (rule.make) return rule.make(value);
  return rule.check(value) ? value : rule.fallback;
}

// Stores a value that passes its key's check; anything else is not written,
// so a NaN or a wrong type never reaches the storage.
export function write_setting(key, value, storage) {
  const rule = KEYS[key];
  if (!rule) throw new Error('unknown setting ' + key);
  if (rule.check && !rule.check(value)) return false;
  write_local(key, rule.make ? rule.make(value) : value, storage);
  return true;
}

// UiSettings: the jump lengths, smart rewind, volume and the last book.
export const settings = { back: 30, fwd: 30, smart: true, vol: 1, last: '' };

// Fills `settings` and gives the library's stored view state.
export function load_ui_settings(storage) {
  settings.back = read_setting('books.back', storage);
  settings.fwd = read_setting('books.fwd', storage);
  settings.smart = read_setting('books.smart', storage);
  settings.vol = read_setting('books.vol', storage);
  settings.last = read_setting('books.last', storage);
  return {
    library_filter: read_setting('books.filter', storage),
    library_sort: read_setting('books.sort', storage),
    collapsed_shelves: read_setting('books.collapsed', storage),
  };
}
