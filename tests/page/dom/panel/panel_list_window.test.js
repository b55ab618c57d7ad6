// The panel of a book with 3,000 chapters and 1,000 bookmarks: only the rows
// near the part of the panel in view are in the document, spacers keep the
// list's height, scrolling puts in what comes near, and a far row's click
// plays from there. (jsdom has no layout: the panel is taken as the window,
// and a scroll position is set by hand.)

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { make_book } from '../../harness/books.js';
import { open_panel, place_at } from '../../harness/panel_page.js';

const ROW = 35;

function long_book() {
  const files = Array.from({ length: 3000 }, (_, i) => ({
    path: `/lib/long/${i}.mp3`, rel: `${String(i).padStart(4, '0')}.mp3`, dur: 60, size: 1, start: i * 60,
  }));
  const chapters = files.map((f, i) => ({ t: f.start, title: `Part ${i + 1}`, file: i, auto: false }));
  return make_book('long', { title: 'Long', dur: 180000, files, chapters });
}

const rows = (page, attr) => page.$$(`#list > .it`).map((r) => Number(r.getAttribute(attr)));
const spacers = (page) => page.$$('#list > .spacer').map((s) => parseInt(s.style.height, 10));

async function scroll_panel(page, top) {
  const scroller = page.$('#side .bk');
  Object.defineProperty(scroller, 'scrollTop', { value: top, writable: true, configurable: true });
  scroller.dispatchEvent(new page.window.Event('scroll'));
  await page.settle();
}

test('3,000 chapters: the rows near the window, spacers for the rest, far rows by scrolling', async () => {
  const book = long_book();
  const page = await open_panel({ books: [book], width: 1180, height: 780 });
  page.m.book_panel.showBook(page.book(book.id));
  await page.settle();
  const shown = rows(page, 'data-ch');
  const end = Math.ceil(780 * 2 / ROW);
  assert.deepEqual(shown, Array.from({ length: end }, (_, i) => i));
  assert.deepEqual(spacers(page), [(3000 - end) * ROW]);
  assert.equal(page.text('#list > .it .tt'), 'Part 1');

  await scroll_panel(page, ROW * 2000);
  const far = rows(page, 'data-ch');
  assert.ok(far.includes(2000) && far.includes(2010), `${far[0]}..${far.at(-1)}`);
  assert.ok(far.length < 120);
  const [above, below] = spacers(page);
  assert.equal(above, far[0] * ROW);
  assert.equal(above + far.length * ROW + below, 3000 * ROW, 'the list keeps its height');
  assert.equal(page.text('[data-ch="2000"] .tt'), 'Part 2001');

  await page.press('[data-ch="2000"]');
  assert.equal(page.m.state.current_book.id, book.id, 'a far chapter plays its book');
  assert.equal(page.m.state.file_index, 2000);

  await scroll_panel(page, 10 ** 7);
  assert.equal(rows(page, 'data-ch').at(-1), 2999, 'the last chapter');
  assert.deepEqual(page.errors, []);
  page.close();
});

test('1,000 bookmarks: the rows near the window, in book-time order, far ones by scrolling', async () => {
  const book = long_book();
  const marks = Array.from({ length: 1000 }, (_, i) => ({ rel: book.files[999 - i].rel, t: 5, note: '' }));
  const page = await open_panel({
    books: [book], width: 1180, height: 780, progress: { [book.id]: place_at(book, 120, { marks }) },
  });
  page.m.book_panel.showBook(page.book(book.id));
  await page.settle();
  await page.press('[data-tab="bm"]');
  const shown = rows(page, 'data-mk');
  assert.equal(shown[0], 999, 'the earliest mark first: stored last');
  assert.ok(shown.length < 120, `${shown.length} rows`);
  assert.deepEqual(spacers(page), [(1000 - shown.length) * ROW]);
  await scroll_panel(page, 10 ** 7);
  assert.equal(rows(page, 'data-mk').at(-1), 0, 'the latest mark last');
  await page.press('[data-mk="0"] .x');
  assert.equal(page.m.state.progress_map[book.id].marks.length, 999, 'a far mark deletes');
  assert.deepEqual(page.errors, []);
  page.close();
});
