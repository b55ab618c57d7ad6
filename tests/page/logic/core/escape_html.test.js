// Escaping for markup: every character that can end a text or an attribute,
// hostile texts from the shared fixture, and the `html` tag that escapes by
// default.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { html, raw } from '../../../../web/core/escape_html.js';
import { HOSTILE } from '../../harness/injection.js';

test('html escapes each text it is given', () => {
  const rows = [
    [null, ''],
    [undefined, ''],
    [0, '0'],
    [false, 'false'],
    ['plain text', 'plain text'],
    [`a&b<c>d"e'f`, 'a&amp;b&lt;c&gt;d&quot;e&#39;f'],
    ['&amp;', '&amp;amp;'],
    ['Café – naïve', 'Café – naïve'],
    [HOSTILE.title, '&quot;&gt;&lt;img src=x onerror=alert(1)&gt;&#39;'],
    [HOSTILE.path, '/home/reader/Books &amp; &quot;Rare&quot; Finds/01 Start.mp3'],
    [HOSTILE.id, '/home/reader/Books &amp; &quot;Rare&quot; Finds|part &quot;2&quot;'],
  ];
  for (const [value, text] of rows) assert.equal(String(html`${value}`), text, `html of ${value}`);
});

test('html escapes every value unless it is markup the page built', () => {
  const title = HOSTILE.title;
  const inner = html`<b>${title}</b>`;
  const list = [html`<i>${'<1>'}</i>`, '<2>'];
  const out = String(html`<div data-id="${HOSTILE.id}">${inner}${list}${raw('<br>')}${null}</div>`);
  assert.equal(
    out,
    '<div data-id="/home/reader/Books &amp; &quot;Rare&quot; Finds|part &quot;2&quot;">' +
      '<b>&quot;&gt;&lt;img src=x onerror=alert(1)&gt;&#39;</b><i>&lt;1&gt;</i>&lt;2&gt;<br></div>',
  );
});
