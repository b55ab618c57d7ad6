// The player's texts that carry a book's title or a file's name (the listen-
// again question, the toasts) with the shared hostile book.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { HOSTILE, expect_no_injection, expect_shows, hostile_book } from '../../harness/injection.js';
import { open_player } from '../../harness/player_page.js';

test('a hostile title and path reach the question and the toasts as text', async () => {
  const book = hostile_book({ series: 'S', order: '1' });
  const next = hostile_book({ id: 'next', series: 'S', order: '2', title: HOSTILE.title + ' 2' });
  const page = await open_player({ books: [book, next] });
  page.m.player.openBook(page.book(HOSTILE.id), false);
  page.audio.loaded({ duration: 600 });
  page.audio.play();
  page.audio.fail(4);
  expect_shows(page.$('#toast'), `Couldn't open "${book.files[0].rel}"`);
  page.audio.end();
  await page.settle();
  expect_shows(page.$('#toast'), 'Up next: ' + next.title);
  page.audio.play();  // the next book is not started now
  page.audio.pause();
  const asking = page.m.player.start_playing();
  await page.settle();
  expect_shows(page.$('.pop-wrap p b'), HOSTILE.title);
  expect_no_injection(page);
  await page.press('.pop-wrap [data-no]');
  await asking;
  assert.deepEqual(page.errors, []);
});
