// Clock, length and speed texts, with the edge values that once misled them:
// non-finite and negative input, rounding at the minute, no carry into hours.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { format_clock, format_length, format_speed } from '../../../../web/core/formatters.js';

test('format_clock', () => {
  const rows = [
    [0, '0:00'], [59.9, '0:59'], [61, '1:01'], [3599.9, '59:59'], [3600, '1:00:00'], [3725, '1:02:05'],
    [36000, '10:00:00'], [NaN, '0:00'], [-5, '0:00'], [Infinity, '0:00'], [null, '0:00'], ['90', '0:00'],
  ];
  for (const [seconds, text] of rows) assert.equal(format_clock(seconds), text, `format_clock(${seconds})`);
});

test('format_length', () => {
  const rows = [
    [0, '0m'], [0.4, '1m'], [20, '1m'], [89, '1m'], [90, '2m'], [3590, '60m'], [3600, '1h 0m'],
    [5430, '1h 31m'], [7170, '1h 60m'], [NaN, '0m'], [-60, '0m'], [Infinity, '0m'],
  ];
  for (const [seconds, text] of rows) assert.equal(format_length(seconds), text, `format_length(${seconds})`);
});

test('format_speed', () => {
  const rows = [
    [1, '1.0x'], [2, '2.0x'], [3, '3.0x'], [0.8, '0.8x'], [1.1, '1.1x'], [1.25, '1.25x'], [1.75, '1.75x'],
    [2.5, '2.5x'], [1.05, '1.05x'], [1.234, '1.23x'], [1.235, '1.24x'], [0.5, '0.5x'], [1.999, '2.0x'],
  ];
  for (const [speed, text] of rows) assert.equal(format_speed(speed), text, `format_speed(${speed})`);
});
