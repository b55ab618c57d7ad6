// The end of a book: finished, saved, and the next book of the series 2.5 s
// later unless the person did something else meanwhile.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { one_file_book, open_player } from '../../harness/player_page.js';

test('order_number reads the number in an order text', async () => {
  const page = await open_player({ books: [] });
  const { order_number } = page.m.finish;
  const rows = [['3', 3], ['2.5', 2.5], ['Book 12', 12], ['1-3', 13], ['Vol. 3', 0.3], ['1.2.3', 1.2], ['2.0', 2],
    ['IV', NaN], ['', NaN], [undefined, NaN], ['.', NaN], ['7.', 7]];
  for (const [text, want] of rows) assert.ok(Object.is(order_number(text), want), `${text}: ${order_number(text)}`);
});

const series_book = (id, order, over = {}) => one_file_book(id, { series: 'Lantern', order, title: `Lantern ${id}`, ...over });

test('next_in_series: same series (case counts), a later readable number, never another copy', async () => {
  const page = await open_player({ books: [] });
  const { next_in_series } = page.m.finish;
  const book = series_book('a', '2');
  const rows = [
    [[series_book('b', '4'), series_book('c', '3'), series_book('d', '1')], 'c'],
    [[series_book('b', '3'), series_book('c', '3.0')], 'b'],
    [[series_book('b', '3', { series: 'lantern' })], null],
    [[series_book('b', '3', { title: 'LANTERN A ' })], null],
    [[series_book('b', 'IV'), series_book('c', '1')], null],
  ];
  for (const [candidates, want] of rows) {
    const got = next_in_series(book, candidates);
    assert.equal(got ? got.id : null, want, candidates.map((c) => `${c.id}:${c.order}`).join(' '));
  }
  assert.equal(next_in_series(series_book('a', ''), [series_book('b', '5'), series_book('c', '2')]).id, 'c');
  // Another copy by the search's title key, which a trim and lower-casing
  // would take for the next book.
  const road = series_book('r1', '1', { title: 'The Lantern Road' });
  assert.equal(next_in_series(road, [series_book('r2', '2', { title: 'Lantern Road (Unabridged)' })]), null);
  assert.equal(next_in_series(one_file_book('x'), [series_book('b', '5')]), null);
});

async function at_last_file_end(books, progress = {}) {
  const page = await open_player({ books, progress });
  page.m.player.openBook(page.book('a'), false);
  page.audio.loaded({ duration: 60 });
  page.audio.play();
  page.bridge.reset();
  page.audio.end();
  await page.settle();
  return page;
}

test('the last file ends: finished and sent at once, then up next starts 2.5 s later from its own place', async () => {
  const books = [series_book('a', '1'), series_book('b', '2'), series_book('c', '3')];
  const progress = { b: { rel: 'b.m4b', t: 12, speed: 1, fin: false, at: 5, marks: [] } };
  const page = await at_last_file_end(books, progress);
  const sent = page.sent('progress_set');
  // The pause at the end of the file, the finish's own save, the finished record.
  assert.deepEqual(sent.map((a) => a.p.fin), [false, false, true]);
  assert.equal(sent[2].p.t, 60);
  assert.equal(page.$('#toast').textContent, 'Up next: Lantern b');
  await page.advance(2499);
  assert.equal(page.m.state.current_book.id, 'a');
  await page.advance(1);
  assert.equal(page.m.state.current_book.id, 'b');
  assert.equal(page.m.state.pending_offset, 12);
  assert.equal(page.audio.paused, false, 'it starts without the listen-again question');
  assert.equal(page.$('.pop-wrap'), null);
});

test('up next does not start when the person played on or opened another book', async () => {
  const books = [series_book('a', '1'), series_book('b', '2'), one_file_book('z')];
  let page = await at_last_file_end(books);
  page.audio.play();
  await page.advance(2500);
  assert.equal(page.m.state.current_book.id, 'a');

  page = await at_last_file_end(books);
  page.m.player.openBook(page.book('z'), false);
  await page.advance(2500);
  assert.equal(page.m.state.current_book.id, 'z');
});

test('a book with no later unfinished book of its series just finishes', async () => {
  const books = [series_book('a', '2'), series_book('b', '1'), series_book('c', '3')];
  const page = await at_last_file_end(books, { c: { rel: 'c.m4b', t: 0, fin: true, at: 1, marks: [] } });
  assert.equal(page.$('#toast').textContent, 'Finished: Lantern a');
  await page.advance(3000);
  assert.equal(page.m.state.current_book.id, 'a');
  assert.equal(page.audio.paused, true);
});
