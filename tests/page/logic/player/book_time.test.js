// Book times to files and chapters, at their edges.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { book_length, chapter_at, chapter_end, locate_time } from '../../../../web/player/book_time.js';

const book = {
  dur: 200,
  files: [
    { start: 0, dur: 100 },
    { start: 100, dur: 0 },
    { start: 100, dur: 100 },
  ],
  chapters: [{ t: 0 }, { t: 50 }, { t: 120 }],
};

test('locate_time limits the time and picks the last file starting at or before it', () => {
  const rows = [
    [-5, 0, 0],
    [0, 0, 0],
    [99.9, 0, 99.9],
    [100, 2, 0],            // a file of length 0 shares its start: the later one wins
    [150, 2, 50],
    [500, 2, 99.5],         // past the end: half a second before it
    [NaN, 0, 0],
  ];
  for (const [time, file, offset] of rows) {
    const got = locate_time(book, time);
    assert.equal(got.file, file, `file at ${time}`);
    assert.ok(Math.abs(got.offset - offset) < 1e-9, `offset at ${time}: ${got.offset}`);
  }
  assert.deepEqual(locate_time({ dur: 0.4, files: [{ start: 0, dur: 0.4 }] }, 0.3), { file: 0, offset: 0 });
});

test('a book without a usable length uses the sum of its files', () => {
  for (const dur of [null, undefined, NaN, Infinity]) {
    const b = { ...book, dur };
    assert.equal(book_length(b), 200, String(dur));
    assert.equal(locate_time(b, 150).file, 2);
    assert.equal(chapter_end(b, 2), 200);
  }
  assert.equal(book_length({ files: [] }), 0);
  assert.equal(book_length(null), 0);
});

test('chapter_at counts a chapter from 0.25 s before its start', () => {
  assert.equal(chapter_at(book, 49.8), 1);
  assert.equal(chapter_at(book, 49.7), 0);
  assert.equal(chapter_at(book, 1000), 2);
  assert.equal(chapter_at({ chapters: [] }, 10), 0);
  assert.equal(chapter_end(book, 0), 50);
  assert.equal(chapter_end(book, 2), 200);
});
