// The library view on a large library: only the shelves and card rows in or
// near the window go into the document, with spacers keeping the scroll
// height; scrolling fills in what comes near, keeps the cards already there,
// and asks covers only for cards put in; a card far down opens on a click;
// narrow and wide windows lay out their own number of columns; a block that
// makes no element, or two, keeps its own and takes no other's. (jsdom has no
// layout: the shelves area is taken as the window, and a scroll position is
// set by hand.) A drawing of the same books keeps the place; a new search,
// chip or sort starts at the top. A shelf head clicked to fold or unfold
// stays where it was, and a shelf that takes the place of one gone stays
// where it stood.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { make_book, open_library } from '../../harness/books.js';
import { held } from '../../harness/fake_bridge.js';
import { open_page } from '../../harness/page.js';

const key = (i) => `b${String(i).padStart(5, '0')}`;
const series_books = (n, series) => Array.from({ length: n }, (_, i) => make_book(key(i), { series }));

const shelves = (page) => page.$('.shelves');
const card_ids = (page) => page.$$('.shelves .card').map((c) => c.getAttribute('data-id'));
const spacer_heights = (element) => [...element.children]
  .filter((c) => c.classList.contains('spacer')).map((c) => parseInt(c.style.height, 10));
const cover_calls = (page) => page.bridge.calls.filter((c) => c.cmd === 'cover').map((c) => c.args.id);

// The shelves area scrolled to `top`: jsdom keeps no scroll position itself.
async function scroll_to(page, top) {
  const element = shelves(page);
  Object.defineProperty(element, 'scrollTop', { value: top, writable: true, configurable: true });
  element.dispatchEvent(new page.window.Event('scroll'));
  await page.settle();
}

// A library of `count` series of three, one row each at 1180 px, whose
// shelves the engine makes 20 px taller than their estimate from the pitch
// (titles of two lines), and the numbers of the shelves drawn.
const estimate = 10 + 28 + (133 + 53) + 4;
const real = estimate + 20;
// The same with the shelf named `Series s` made `taller(s)` px taller.
const shelf_number = (shelf) => Number(shelf.querySelector('h2').getAttribute('data-shelf').split(' ')[1]);
function open_shelves(count, taller) {
  const books = [];
  for (let s = 0; s < count; s++) for (let k = 0; k < 3; k++) books.push(make_book(`s${s}-${k}`, { series: `Series ${s}` }));
  const setup = (window) => {
    const plain = window.HTMLElement.prototype.getBoundingClientRect;
    window.HTMLElement.prototype.getBoundingClientRect = function rect() {
      if (!this.classList.contains('shelf')) return plain.call(this);
      const height = estimate + taller(shelf_number(this));
      return { top: 0, bottom: height, height, left: 0, right: 0, width: 0 };
    };
  };
  return open_library({ books, width: 1180, height: 780, setup });
}
const open_taller_shelves = (count) => open_shelves(count, () => real - estimate);

// Where each drawn shelf is in the document: the area's padding, the spacer
// above, and the shelves before it at the height `height_of` gives each
// (name -> [top, bottom]); and where the content ends.
function drawn_spans(area, height_of) {
  const spans = new Map();
  let y = 4;
  for (const child of area.children) {
    if (child.classList.contains('spacer')) y += parseInt(child.style.height, 10);
    else {
      const h = height_of(child);
      spans.set(child.querySelector('h2').getAttribute('data-shelf'), [y, y + h]);
      y += h;
    }
  }
  return { spans, end: y };
}

// The shelves area's scroll position kept by the test (jsdom keeps none):
// `top`, the page's writes of it, and a scroll by the person.
function watch_scroll(page) {
  const area = shelves(page);
  const scroll = { top: area.scrollTop || 0, writes: [] };
  Object.defineProperty(area, 'scrollTop', {
    get: () => scroll.top,
    set: (v) => { scroll.writes.push(v); scroll.top = v; },
    configurable: true,
  });
  scroll.by_person = async (to) => {
    scroll.top = to;
    area.dispatchEvent(new page.window.Event('scroll'));
    await page.settle();
  };
  return scroll;
}
const heads = (page) => page.$$('.shelves > .shelf > h2').map((h) => Number(h.getAttribute('data-shelf').split(' ')[1]));

test('a long shelf puts in the rows near the window, numbered by their place, with spacers for the rest', async () => {
  // width: the area's columns and pitch (card_window.test.js); height: the
  // window, and one window's height more is drawn below it.
  const rows = [
    // name, width, columns, pitch
    ['wide', 1180, 8, 133 + 53 + 14],
    ['narrow', 390, 2, 173 + 53 + 14],
  ];
  for (const [name, width, cols, pitch] of rows) {
    const books = series_books(3000, 'Saga');
    const page = await open_library({ books, width, height: 780, answers: { cover: held() } });
    const grid_top = 4 + 10 + 28;
    const drawn_rows = Math.ceil((780 * 2 - grid_top) / pitch);
    const ids = card_ids(page);
    assert.equal(ids.length, drawn_rows * cols, name);
    assert.deepEqual(ids.slice(0, 3), books.slice(0, 3).map((b) => b.id), name);
    assert.deepEqual(page.$$('.shelves .card .num').slice(0, 2).map((n) => n.textContent), ['1', '2'], name);
    const grid = page.$('.shelves .shelf .grid');
    const total_rows = Math.ceil(3000 / cols);
    assert.deepEqual(spacer_heights(grid), [(total_rows - drawn_rows) * pitch - 14], `${name}: the rows below`);
    assert.equal(page.$$('.shelves .card')[0].outerHTML,
      String(page.modules.book_card(books[0], 1)), `${name}: the card's markup is the card's own`);

    // Far down: the rows there, with the rows above as one spacer.
    const row = 1000 % total_rows === 0 ? 500 : Math.floor(total_rows / 2);
    await scroll_to(page, grid_top + row * pitch);
    const far = card_ids(page);
    const first_row = Math.floor((grid_top + row * pitch - 780 - grid_top) / pitch);
    assert.equal(far[0], books[first_row * cols].id, `${name}: the first card put in`);
    assert.ok(far.includes(books[row * cols].id), `${name}: the card at the window's top`);
    assert.equal(page.$(`.card[data-id="${books[row * cols].id}"] .num`).textContent, String(row * cols + 1));
    const [above, below] = spacer_heights(page.$('.shelves .shelf .grid'));
    assert.equal(above, first_row * pitch - 14, name);
    assert.equal(above + 14 + Math.ceil(far.length / cols) * pitch + below, total_rows * pitch - 14, `${name}: the height stays`);

    // The last card.
    await scroll_to(page, 10 ** 7);
    assert.equal(card_ids(page).at(-1), books.at(-1).id, name);
    assert.ok(cover_calls(page).length <= 4, 'covers wait their turn');
    page.close();
  }
});

test('scrolling keeps the cards already in the document and asks covers only for cards put in', async () => {
  const books = series_books(2000, '');
  const page = await open_library({ books, width: 1180, height: 780, answers: { cover: '' } });
  await page.settle();
  // A reload forgets every cover answer; count from the drawing after one.
  page.bridge.reset();
  await page.modules.library_part.reload_library();
  await page.settle();
  const asked = new Set(cover_calls(page));
  assert.deepEqual([...asked].sort(), card_ids(page).sort(), 'a cover for each card put in, and no other');
  const kept = page.$(`.card[data-id="${books[40].id}"]`);
  assert.ok(kept);
  await scroll_to(page, 300);  // within the drawn band: nothing is drawn again
  assert.equal(page.$(`.card[data-id="${books[40].id}"]`), kept);
  await scroll_to(page, 900);  // beyond it: drawn again, the card stays
  assert.equal(page.$(`.card[data-id="${books[40].id}"]`), kept, 'the same element, with its cover');
  assert.ok(card_ids(page).length < 150);
  await page.settle();
  const again = cover_calls(page);
  assert.equal(new Set(again).size, again.length, 'no cover asked twice');
  assert.deepEqual(again.filter((id) => !asked.has(id)).sort(),
    card_ids(page).filter((id) => !asked.has(id)).sort(), 'the new cards, and no other');
  assert.deepEqual(page.errors, []);
  page.close();
});

test('many shelves: only the shelves near the window, the others as spacers of their height', async () => {
  const books = [];
  for (let s = 0; s < 400; s++) for (let k = 0; k < 3; k++) books.push(make_book(`s${s}-${k}`, { series: `Series ${s}` }));
  const page = await open_library({ books, width: 1180, height: 780 });
  const shelf_height = 10 + 28 + (133 + 53) + 4;
  const names = () => page.$$('.shelves > .shelf > h2').map((h) => h.getAttribute('data-shelf'));
  const drawn = Math.ceil(780 * 2 / shelf_height) + 0;
  assert.equal(names()[0], 'Series 0');
  assert.ok(names().length <= drawn + 1 && names().length >= drawn - 1, `${names().length} shelves`);
  assert.deepEqual(spacer_heights(shelves(page)), [(400 - names().length) * shelf_height]);
  await scroll_to(page, 4 + 200 * shelf_height);
  const [above, below] = spacer_heights(shelves(page));
  const first = Number(names()[0].split(' ')[1]);
  assert.equal(above, first * shelf_height);
  assert.equal(above + names().length * shelf_height + below, 400 * shelf_height, 'the scroll height stays');
  assert.ok(names().includes('Series 200'));
  // The counts of a shelf put in late are its own.
  assert.equal(page.$('h2[data-shelf="Series 200"] span').textContent, '3 books \u00b7 30m');
  page.close();
});

test('a shelf drawn whole counts at the height the engine gave it, once it has left the band above', async () => {
  // Shelves of one row whose titles take two lines: the engine makes each 20
  // px taller than its estimate from the pitch.
  const page = await open_taller_shelves(60);
  // Down a little at a time, so that every shelf comes into the band below
  // the view before it leaves above, as a person's scroll does.
  let above = 0;
  for (let top = 0; top <= 30 * real; top += 100) {
    await scroll_to(page, top);
    above = spacer_heights(shelves(page))[0];
  }
  const first = heads(page)[0];
  assert.ok(first > 20, `shelves left above: ${first}`);
  assert.equal(above, first * real, 'the spacer above is the height the shelves took');
  assert.deepEqual(page.errors, []);
  page.close();
});

test('a shelf measured drawn whole is put in whole while it is in the band, at its edges too', async () => {
  // Shelves of one row, each 20 px taller than its estimate. A grid with its
  // row left out would stand as a spacer of the pitch's height: the shelf at
  // the band's top edge would shrink by the difference, and the cards in view
  // below it move up.
  const page = await open_taller_shelves(60);
  for (let top = 0; top <= 30 * real; top += 50) {
    await scroll_to(page, top);
    for (const shelf of page.$$('.shelves > .shelf')) {
      const grid = shelf.querySelector(':scope > .grid');
      const name = shelf.querySelector('h2').getAttribute('data-shelf');
      assert.equal(grid.querySelectorAll(':scope > .card').length, 3, `at ${top}: ${name} has all its cards`);
      assert.equal(grid.querySelectorAll(':scope > .spacer').length, 0, `at ${top}: ${name} has no spacer`);
    }
  }
  assert.ok(heads(page)[0] > 20, `shelves left above: ${heads(page)[0]}`);
  assert.deepEqual(page.errors, []);
  page.close();
});

test('while a scroll runs the page never sets the scroll position: the spacer above takes what a measure moves, until the scroll rests', async () => {
  // Shelves of one row, each 20 px taller than its estimate. From deep down
  // the person scrolls up: each shelf put in above the view is measured taller
  // than the spacer it replaced. Setting the scroll position to keep the cards
  // in view would end the engine's smooth scroll of a key or the wheel.
  const page = await open_taller_shelves(120);
  const area = shelves(page);
  const scroll = watch_scroll(page);
  const { writes } = scroll;
  const shelf_tops = () => new Map([...drawn_spans(area, () => real).spans].map(([name, [y]]) => [name, y]));
  const measured_at_start = shelf_tops().size;
  await scroll.by_person(4 + 80 * estimate);
  await page.advance(1000);
  writes.length = 0;
  for (let step = 1; step <= 40; step++) {
    const before = shelf_tops();
    await scroll.by_person(scroll.top - 100);
    const after = shelf_tops();
    const { top } = scroll;
    for (const [name, y] of before) {
      if (after.has(name) && y >= top && y < top + 780) assert.ok(Math.abs(after.get(name) - y) <= 1, `step ${step}: ${name} moved from ${y} to ${after.get(name)}`);
    }
  }
  assert.deepEqual(writes, [], 'no scroll position set while the scroll runs');
  // At rest the scroll position takes the difference back, once, and the
  // shelves in view stay where they were in it.
  const in_view = [...shelf_tops()].filter(([, y]) => y >= scroll.top && y < scroll.top + 780).map(([name, y]) => [name, y - scroll.top]);
  await page.advance(1000);
  assert.equal(writes.length, 1, 'one scroll position set at rest');
  const now = shelf_tops();
  for (const [name, offset] of in_view) assert.ok(Math.abs(now.get(name) - scroll.top - offset) <= 1, `${name} stays in view where it was`);
  const first = Number([...now.keys()][0].split(' ')[1]);
  // The shelves drawn at the start were measured; those never drawn stand at
  // their estimates.
  assert.equal(parseInt(area.firstElementChild.style.height, 10),
    Math.round(measured_at_start * real + (first - measured_at_start) * estimate), 'the spacer above is the layout\'s again');
  assert.deepEqual(page.errors, []);
  page.close();
});

test('scrolling up to the top never shows an empty view: the spacer above stands only for the blocks above the band', async () => {
  // Shelves of one row the engine makes shorter or taller than their
  // estimate. From deep down, at rest, the person scrolls up to the top
  // without a pause: each shelf put in above the view is measured, and the
  // spacer above takes the difference while it can. At the first block it is
  // nothing: what it held goes back into the scroll position at once, in one
  // write, and what it cannot hold below nothing is never dropped.
  const rows = [
    // name, how much taller than its estimate shelf s is
    ['shorter', () => -20],
    ['taller', () => 20],
    ['two heights', (s) => (s % 5 === 0 || s % 5 === 3 ? 20 : -20)],
  ];
  for (const [name, taller] of rows) {
    const page = await open_shelves(120, taller);
    const area = shelves(page);
    const scroll = watch_scroll(page);
    const { writes } = scroll;
    const layout = () => drawn_spans(area, (shelf) => estimate + taller(shelf_number(shelf)));
    const blank = () => {
      const { spans, end } = layout();
      const { top } = scroll;
      let reach = Math.max(top, 4);
      let empty = 0;
      for (const [from, to] of [...spans.values()].sort((a, b) => a[0] - b[0])) {
        if (to <= reach) continue;
        if (from > reach) empty += Math.min(from, top + 780) - reach;
        reach = Math.max(reach, to);
        if (reach >= top + 780) break;
      }
      return empty + Math.max(0, Math.min(top + 780, end) - reach);
    };
    await scroll.by_person(4 + 100 * estimate);
    await page.advance(1000);
    writes.length = 0;
    for (let step = 1; scroll.top > 0; step++) {
      assert.ok(step < 400, `${name}: the top is reached`);
      const before = layout().spans;
      const was = scroll.top;
      const moved = Math.min(100, was);  // the person's step; a write of the page's moves nothing in view
      await scroll.by_person(was - moved);
      const after = layout().spans;
      const { top } = scroll;
      for (const [shelf, [y]] of before) {
        if (after.has(shelf) && y >= was && y < was + 780) {
          assert.ok(Math.abs(after.get(shelf)[0] - top - (y - was + moved)) <= 1,
            `${name}, step ${step}: ${shelf} moved in view from ${y - was} to ${after.get(shelf)[0] - top}`);
        }
      }
      assert.equal(blank(), 0, `${name}, step ${step} at ${top}: nothing of the view is empty`);
    }
    const first = area.firstElementChild;
    assert.equal(first.classList.contains('spacer'), false, `${name}: at the top no spacer stands above`);
    assert.equal(first.querySelector('h2').getAttribute('data-shelf'), 'Series 0', `${name}: the first shelf is first`);
    assert.ok(writes.length <= 1, `${name}: ${writes.length} scroll positions set while the scroll ran: ${writes}`);
    assert.deepEqual(page.errors, []);
    page.close();
  }
});

test('End and Home in the shelves area go to the end, measured where it is drawn, and to the top, at once', async () => {
  // Shelves of one row, each 20 px taller than its estimate: at the end the
  // shelves drawn are measured, and the end is where they end.
  // The end is below the area's padding (90 px), reached in one write.
  const page = await open_taller_shelves(120);
  const area = shelves(page);
  await scroll_to(page, 4 + 40 * estimate);
  const { writes } = watch_scroll(page);
  for (let round = 0; round < 2; round++) {
    writes.length = 0;
    const end = await page.key('End', { target: area });
    assert.equal(end.defaultPrevented, true, 'the page takes End');
    const [above] = spacer_heights(area);
    const drawn = heads(page);
    assert.equal(drawn.at(-1), 119, 'the last shelf is drawn');
    assert.equal(area.lastElementChild.classList.contains('spacer'), false, 'nothing stands below it');
    assert.equal(area.scrollTop, 4 + above + drawn.length * real + 90 - 780, `round ${round}: at the end`);
    assert.equal(writes.length, 1, `round ${round}: End sets the scroll position once`);
    const home = await page.key('Home', { target: area });
    assert.equal(home.defaultPrevented, true, 'the page takes Home');
    assert.equal(area.scrollTop, 0, `round ${round}: at the top`);
    assert.equal(heads(page)[0], 0, 'the first shelf is drawn');
  }
  // With a modifier, or elsewhere, the keys are not the area's.
  const other = await page.key('End', { target: area, shiftKey: true });
  assert.equal(other.defaultPrevented, false);
  assert.deepEqual(page.errors, []);
  page.close();
});

// A page whose elements keep the scroll position set on them, as the
// engine's do (jsdom keeps none): the shelves area drawn anew is a new
// element, and where the page put it is read from that element.
function keep_scroll_positions(window) {
  const tops = new WeakMap();
  Object.defineProperty(window.HTMLElement.prototype, 'scrollTop', {
    get() { return tops.get(this) || 0; },
    set(v) { tops.set(this, v); },
    configurable: true,
  });
}

test('a card far down opens its book; a drawing of the same books keeps the place, a search, a chip or the sort starts at the top', async () => {
  const { estimated_pitch } = await import('../../../../web/library/card_window.js');
  const books = series_books(3000, '');
  const shown = [];
  const page = await open_library({
    books, width: 1180, height: 780, setup: keep_scroll_positions,
    parts: () => ({ panel: { showBook: (b) => shown.push(b.id) } }),
  });
  const { state, library_part } = page.modules;
  const place = 4 + 10 + 28 + 300 * estimated_pitch(1180) + 50;
  await scroll_to(page, place);
  await page.press(`.card[data-id="${books[2400].id}"] .t`);
  assert.deepEqual(shown, [books[2400].id]);
  library_part.render_library();
  await page.settle();
  assert.equal(shelves(page).scrollTop, place, 'the same books: the place stays');
  assert.ok(page.$(`.card[data-id="${books[2400].id}"]`), 'the card clicked is in the document');
  const rows = [
    // name, the change, and back
    ['a search', () => { state.search_query = 'b0'; }, () => { state.search_query = ''; }],
    ['a chip', () => { state.library_filter = 'new'; }, () => { state.library_filter = 'all'; }],
    ['the sort', () => { state.library_sort = 'title'; }, () => { state.library_sort = 'lib'; }],
  ];
  for (const [name, change, back] of rows) {
    change();
    library_part.render_library();
    await page.settle();
    assert.equal(shelves(page).scrollTop, 0, `${name}: at the top`);
    assert.equal(card_ids(page)[0], books[0].id, `${name}: the first card first`);
    back();
    library_part.render_library();
    await page.settle();
    assert.equal(shelves(page).scrollTop, 0, `${name} left: at the top`);
    await scroll_to(page, place);
  }
  assert.deepEqual(page.errors, []);
  page.close();
});

test('a reload keeps the card at the top of the view where it was, or the nearest one that remains', async () => {
  const { estimated_pitch } = await import('../../../../web/library/card_window.js');
  const pitch = estimated_pitch(1180);
  const row_top = (card) => 4 + 10 + 28 + Math.floor(card / 8) * pitch;
  const books = series_books(3000, '');
  const top = 2400;  // the first card of a row, 50 px above the view's top
  const without = (from, to) => books.filter((b, i) => i < from || i >= to);
  const rows = [
    // name, the library reloaded, the card then at the view's top (its new place)
    ['nothing changed', books, 2400],
    ['ten rows before it gone', without(top - 80, top), 2320],
    ['the card gone: the one after it', without(top, top + 1), 2400],
    ['it and the one before gone: the one after it', without(top - 1, top + 1), 2399],
  ];
  for (const [name, reloaded, now] of rows) {
    const page = await open_library({ books, width: 1180, height: 780, setup: keep_scroll_positions });
    await scroll_to(page, row_top(top) + 50);
    page.bridge.answer('library', reloaded);
    await page.modules.library_part.reload_library();
    await page.settle();
    assert.equal(shelves(page).scrollTop, row_top(now) + 50, name);
    assert.ok(page.$(`.card[data-id="${reloaded[now].id}"]`), `${name}: the card is in the document`);
    assert.deepEqual(page.errors, []);
    page.close();
  }
});

test('a shelf folded or unfolded keeps the shelf at the top of the view where it was', async () => {
  const books = [];
  for (let s = 0; s < 400; s++) for (let k = 0; k < 3; k++) books.push(make_book(`s${s}-${k}`, { series: `Series ${s}` }));
  const page = await open_library({ books, width: 1180, height: 780, setup: keep_scroll_positions });
  const { state, library_part } = page.modules;
  const shelf = 10 + 28 + (133 + 53) + 4;
  const folded = 10 + 28 + 4;
  const place = 4 + 200 * shelf + 30;  // in the head of Series 200
  await scroll_to(page, place);
  await page.press('h2[data-shelf="Series 201"]');
  assert.equal(state.collapsed_shelves['Series 201'], true);
  assert.equal(shelves(page).scrollTop, place, 'a shelf below folded');
  assert.equal(page.$('h2[data-shelf="Series 201"] .tw').textContent, 'SHOW');
  // Far above the band, as a reload of the stored folds would fold it.
  const rows = [
    // name, folded, the place then
    ['a shelf above folded', true, place - (shelf - folded)],
    ['and unfolded again', false, place],
  ];
  for (const [name, fold, now] of rows) {
    state.collapsed_shelves['Series 150'] = fold;
    library_part.render_library();
    await page.settle();
    assert.equal(shelves(page).scrollTop, now, name);
    assert.ok(heads(page).includes(200), `${name}: the shelf is in the document`);
  }
  assert.deepEqual(page.errors, []);
  page.close();
});

// jsdom's layout stood in for on shelves of one row each, at their estimated
// heights: a shelf's top is the area's padding, the spacers and the shelves
// before it, less the scroll position; its cards' tops are its grid's. The
// area's top is the view's.
const one_row = 10 + 28 + (133 + 53) + 4;
const folded = 10 + 28 + 4;
function lay_out_shelves(window) {
  keep_scroll_positions(window);
  const plain = window.HTMLElement.prototype.getBoundingClientRect;
  const rect = (top, height) => ({ top, bottom: top + height, height, left: 0, right: 0, width: 0 });
  const height_of = (shelf) => (shelf.querySelector('.grid') ? one_row : folded);
  const top_of = (shelf) => {
    let y = 4;
    for (let node = shelf.previousElementSibling; node; node = node.previousElementSibling) {
      y += node.classList.contains('spacer') ? parseInt(node.style.height, 10) : height_of(node);
    }
    return y - shelf.parentNode.scrollTop;
  };
  window.HTMLElement.prototype.getBoundingClientRect = function rect_of() {
    if (this.classList.contains('shelf')) return rect(top_of(this), height_of(this));
    if (this.classList.contains('card')) return rect(top_of(this.closest('.shelf')) + 10 + 28, 133 + 53);
    return plain.call(this);
  };
}
const series_of_three = (count) => {
  const books = [];
  for (let s = 0; s < count; s++) for (let k = 0; k < 3; k++) books.push(make_book(`s${s}-${k}`, { series: `Series ${s}` }));
  return books;
};
// Where the shelf named `name` is in the view: its top below the area's top.
const shelf_seen = (page, name) => page.$(`h2[data-shelf="${name}"]`).parentNode.getBoundingClientRect().top;

test('a shelf head clicked to fold or unfold stays where it was, after a card was clicked in it, above it or below it', async () => {
  // Series 200 starts 30 px above the view; 201, 202 and 203 are in view.
  const place = 4 + 200 * one_row + 30;
  const rows = [
    // name, the card clicked, the head clicked
    ['the card\'s own shelf', 's202-1', 'Series 202'],
    ['a shelf above the card', 's203-1', 'Series 201'],
    ['a shelf below the card', 's201-1', 'Series 202'],
  ];
  for (const [name, clicked, head] of rows) {
    const page = await open_library({ books: series_of_three(400), width: 1180, height: 780, setup: lay_out_shelves });
    await scroll_to(page, place);
    await page.press(`.card[data-id="/lib/${clicked}"] .t`);
    const seen = shelf_seen(page, head);
    for (const [step, label] of [['folded', 'SHOW'], ['unfolded', 'HIDE']]) {
      await page.press(`h2[data-shelf="${head}"] .tw`);
      assert.equal(page.$(`h2[data-shelf="${head}"] .tw`).textContent, label, `${name}: ${step}`);
      assert.equal(shelf_seen(page, head), seen, `${name}: ${step}, the head stays where it was`);
      assert.equal(shelves(page).scrollTop, place, `${name}: ${step}, and so does the view`);
    }
    assert.deepEqual(page.errors, []);
    page.close();
  }
});

test('a reload that takes the clicked card\'s shelf away keeps the shelf after it where it stood', async () => {
  const books = series_of_three(400);
  const page = await open_library({ books, width: 1180, height: 780, setup: lay_out_shelves });
  const place = 4 + 200 * one_row + 30;
  await scroll_to(page, place);
  await page.press('.card[data-id="/lib/s202-1"] .t');
  const seen = shelf_seen(page, 'Series 203');
  page.bridge.answer('library', books.filter((b) => b.series !== 'Series 202'));
  await page.modules.library_part.reload_library();
  await page.settle();
  assert.equal(page.$('h2[data-shelf="Series 202"]'), null, 'the shelf is gone');
  assert.equal(shelf_seen(page, 'Series 203'), seen, 'the shelf after it stays where it stood');
  assert.equal(shelves(page).scrollTop, place - one_row, 'the view moves by the shelf gone above it');
  assert.deepEqual(page.errors, []);
  page.close();
});

test('a search or a chip draws the cards of its result from the top, the match at the end included', async () => {
  const books = series_books(3000, '');
  books[2999] = make_book('last', { title: 'Zebra at the end' });
  const page = await open_library({ books, width: 1180, height: 780 });
  const { state, library_part } = page.modules;
  state.search_query = 'zebra';
  library_part.render_library();
  await page.settle();
  assert.deepEqual(card_ids(page), ['/lib/last']);
  assert.equal(page.$('.chips .count').textContent, '1 book');
  state.search_query = '';
  state.library_sort = 'title';
  library_part.render_library();
  await page.settle();
  assert.equal(card_ids(page)[0], books[0].id);
  assert.equal(card_ids(page).at(-1) === '/lib/last', false, 'the last title is not put in at the top');
  page.close();
});

test('scrolling moves the band by rows at its edges: the shelf, its grid and the cards that stay are the same elements', async () => {
  const books = series_books(3000, '');
  const page = await open_library({ books, width: 1180, height: 780 });
  const area = shelves(page);
  assert.equal(area.tabIndex, -1, 'the area takes the focus of a click in it, for the keys');
  const shelf = page.$('.shelves > .shelf');
  const grid = page.$('.shelves .grid');
  const counts = [];
  // 120 px a frame, as a steady wheel: the band moves by the rows that come
  // near, never more than a window's worth at a time.
  for (let top = 0; top <= 40000; top += 120) {
    const before = new Set(page.$$('.shelves .card'));
    await scroll_to(page, top);
    await page.advance(16);
    const after = page.$$('.shelves .card');
    const put_in = after.filter((c) => !before.has(c)).length;
    counts.push(after.length);
    assert.ok(put_in <= (Math.ceil(780 / 200) + 1) * 8, `at ${top}: ${put_in} cards put in at once`);
    // The cards in the document are one unbroken run, in library order.
    const ids = after.map((c) => c.getAttribute('data-id'));
    const first = books.findIndex((b) => b.id === ids[0]);
    assert.deepEqual(ids, books.slice(first, first + ids.length).map((b) => b.id), `at ${top}`);
    const [above, below] = [...grid.children].filter((c) => c.classList.contains('spacer'))
      .map((s) => (s === grid.firstElementChild ? ['above', parseInt(s.style.height, 10)] : ['below', parseInt(s.style.height, 10)]))
      .reduce((acc, [where, h]) => { acc[where === 'above' ? 0 : 1] = h; return acc; }, [0, 0]);
    assert.equal((above ? above + 14 : 0) + Math.ceil(ids.length / 8) * 200 - 14 + (below ? below + 14 : 0),
      Math.ceil(3000 / 8) * 200 - 14, `at ${top}: the grid keeps its height`);
    if (top > 2000) assert.ok(ids.includes(books[Math.floor((top - 42) / 200) * 8].id), `at ${top}: the row in view`);
  }
  assert.equal(page.$('.shelves > .shelf'), shelf, 'the shelf stays the same element');
  assert.equal(page.$('.shelves .grid'), grid, 'its grid too: a click in a gap leaves a node that stays');
  assert.ok(Math.max(...counts) < 150, `${Math.max(...counts)} cards at most`);
  page.close();
});

test('a new width keeps the card at the top of the view, and a clicked card where it was', async () => {
  const { estimated_pitch, grid_columns } = await import('../../../../web/library/card_window.js');
  const books = series_books(3000, '');
  const page = await open_library({ books, width: 1180, height: 780 });
  const grid_top = 4 + 10 + 28;
  const row_top = (card, width) => grid_top + Math.floor(card / grid_columns(width)) * estimated_pitch(width);
  // 2400 starts a row at each of these widths' columns (8, 6, 5, 4).
  await scroll_to(page, row_top(2400, 1180) + 50);
  for (const width of [1000, 860, 700, 1180]) {
    await page.resize(width);
    assert.equal(shelves(page).scrollTop, row_top(2400, width) + 50, `at ${width}`);
    assert.ok(page.$(`.card[data-id="${books[2400].id}"]`), `at ${width}: the card is in the document`);
  }
  // A click on a card lower in the view: it keeps its distance from the top.
  const clicked = 2400 + 2 * 8 + 5;
  await page.press(`.card[data-id="${books[clicked].id}"] .t`);
  const from_top = row_top(clicked, 1180) - shelves(page).scrollTop;
  for (const width of [779, 1180]) {
    await page.resize(width);
    assert.equal(row_top(clicked, width) - shelves(page).scrollTop, from_top, `at ${width}`);
  }
  // A scroll by the person makes the row at the top the place again.
  await scroll_to(page, row_top(800, 1180) + 10);
  await page.resize(1000);
  assert.equal(shelves(page).scrollTop, row_top(800, 1000) + 10);
  // A scroll that reaches the page when the new width is already there (the
  // engine gives both in one frame) is the person's place all the same, taken
  // in the layout it was made in.
  page.window.innerWidth = 1180;
  await scroll_to(page, row_top(1200, 1000) + 10);
  assert.equal(shelves(page).scrollTop, row_top(1200, 1180) + 10, 'the scroll is kept');
  // And a card clicked then keeps its place when nothing scrolled since.
  await page.press(`.card[data-id="${books[1200 + 8 + 3].id}"] .t`);
  const clicked_from_top = row_top(1200 + 8 + 3, 1180) - shelves(page).scrollTop;
  await page.resize(1000);
  assert.equal(row_top(1200 + 8 + 3, 1000) - shelves(page).scrollTop, clicked_from_top);
  page.close();
});

test('each block keeps its own elements, whether it makes one, none or two', async () => {
  const page = await open_page({ width: 1180, height: 780 });
  // Blocks drawn whole, 300 px each; block 8 makes no element, block 12 two.
  const texts = (i) => {
    if (i === 8) return [];
    if (i === 12) return ['Block 12a', 'Block 12b'];
    return [`Block ${i}`];
  };
  const count = 40;
  const { whole_block } = await import('../../../../web/library/card_window.js');
  const blocks = Array.from({ length: count }, (_, i) => whole_block(`b${i}`, 300,
    () => texts(i).map((t) => `<div class="empty">${t}</div>`).join('')));
  const area = page.document.createElement('div');
  area.className = 'shelves';
  page.document.body.append(area);
  page.modules.draw_shelves(area, blocks);
  // The area's children: each spacer by its height, each block's element by
  // its text, and what they should be for the blocks the spacers leave.
  const drawn = () => [...area.children].map((c) => (c.classList.contains('spacer') ? parseInt(c.style.height, 10) : c.textContent));
  const expected = () => {
    const children = [...area.children];
    const height = (c) => (c.classList.contains('spacer') ? parseInt(c.style.height, 10) : 0);
    const above = height(children[0]);
    const below = height(children.at(-1));
    const first = above / 300;
    const last = count - 1 - below / 300;
    const want = [];
    if (above) want.push(above);
    for (let i = first; i <= last; i++) want.push(...texts(i));
    if (below) want.push(below);
    return { want, first, last };
  };
  const tops = [];
  for (let top = 0; top <= count * 300; top += 120) tops.push(top);
  for (let top = count * 300; top >= 0; top -= 120) tops.push(top);
  let shown = new Map();
  for (const top of tops) {
    Object.defineProperty(area, 'scrollTop', { value: top, writable: true, configurable: true });
    area.dispatchEvent(new page.window.Event('scroll'));
    await page.settle();
    const { want, first, last } = expected();
    assert.deepEqual(drawn(), want, `at ${top}`);
    assert.ok(first * 300 <= top && (last + 1) * 300 >= Math.min(top + 780, count * 300), `at ${top}: ${first}..${last} in view`);
    // The elements that stay are the same elements.
    const now = new Map([...area.children].filter((c) => !c.classList.contains('spacer')).map((c) => [c.textContent, c]));
    for (const [text, element] of now) if (shown.has(text)) assert.equal(element, shown.get(text), `at ${top}: ${text}`);
    shown = now;
  }
  assert.deepEqual(page.errors, []);
  page.close();
});
