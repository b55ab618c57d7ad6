// The `os` field of a sent idea: the operating system the user agent names,
// Android before Linux (its agent names both), letter case ignored.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { os_name } from '../../../../web/settings/idea_form.js';

test('os_name', () => {
  const rows = [
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15', 'Linux'],
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36', 'Android'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15', 'Mac'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0', 'Windows'],
    ['MOZILLA/5.0 (X11; LINUX)', 'Linux'],
    ['Mozilla/5.0 (X11; FreeBSD amd64)', 'other'],
    ['', 'other'],
  ];
  for (const [agent, name] of rows) assert.equal(os_name(agent), name, agent);
});
