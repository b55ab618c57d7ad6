// The locale fallback: the browser's language when Intl knows it and it is
// not a POSIX variant, else "en"; and comparisons in the resolved locale give
// the library's order whatever the process locale is.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { resolve_locale } from '../../../../web/core/locale.js';

test('resolve_locale', () => {
  const rows = [
    ['C', 'en'],
    ['C.UTF-8', 'en'],
    ['POSIX', 'en'],
    ['posix', 'en'],
    ['en-US-posix', 'en'],
    ['en-US-u-va-posix', 'en'],
    ['en_US.UTF-8', 'en'],
    ['', 'en'],
    [undefined, 'en'],
    [null, 'en'],
    ['zz', 'en'],
    ['en-US', 'en-US'],
    ['de-DE', 'de-DE'],
    ['sv', 'sv'],
    ['fr-ca', 'fr-CA'],
  ];
  for (const [language, locale] of rows) assert.equal(resolve_locale(language), locale, String(language));
});

test('a failing Intl still gives en', () => {
  const broken = {
    getCanonicalLocales() {
      throw new TypeError('no Intl here');
    },
  };
  assert.equal(resolve_locale('de', broken), 'en');
});

test('the page locale under "C" sorts as the library expects, with reused collators', async () => {
  Object.defineProperty(globalThis, 'navigator', { value: { language: 'C' }, configurable: true, writable: true });
  const { collator, page_locale } = await import('../../../../web/core/locale.js');
  assert.equal(page_locale(), 'en');
  assert.equal(collator({ numeric: true }), collator({ numeric: true }));
  assert.notEqual(collator({ numeric: true }), collator());
  const texts = ['owl', 'Owl', '~a', 'Book 10', 'Book 2', 'Émile', 'emile'];
  assert.deepEqual([...texts].sort(collator({ numeric: true }).compare),
    ['~a', 'Book 2', 'Book 10', 'Émile', 'emile', 'owl', 'Owl']);
  assert.deepEqual(['Part 2', 'Part 10'].sort(collator().compare), ['Part 10', 'Part 2']);
});
