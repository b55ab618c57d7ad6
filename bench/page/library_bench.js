// The page benchmark's script: the page as it ships (frame, search box,
// library and player) plus `window.bench`, which times the library in the real
// engine. Every figure is milliseconds of the page's clock; "frame" figures
// run to the second animation frame after the change, when it is on screen.

import { boot } from '../../web/core/boot.js';
import { book_passes_filter } from '../../web/library/book_search.js';
import { attach_covers, clear_cover_caches, load_cover } from '../../web/library/covers.js';
import { library_part } from '../../web/library/library_part.js';
import { render_library } from '../../web/library/library_view.js';
import { state } from '../../web/core/page_state.js';
import { with_parts } from '../../web/core/parts.js';
import { player_part } from '../../web/player/player_part.js';
import { default_shelves } from '../../web/library/shelves.js';
import { html } from '../../web/core/escape_html.js';

boot(with_parts({ library: library_part, player: player_part }));

const now = () => performance.now();
const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const layout = () => document.body.getBoundingClientRect().height;
const invoke = (name) => window.__TAVRO__.invoke(name, {});

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function summary(samples) {
  const out = {};
  for (const key of Object.keys(samples[0])) {
    out[key] = Math.round(median(samples.map((s) => s[key])) * 10) / 10;
  }
  return out;
}

// Every cover request of the last drawing answered: the queue is first in,
// first out, so the last book's request ends at about the last.
async function covers_done() {
  const books = state.library_books;
  if (books.length) await load_cover(books[books.length - 1]);
}

async function bridge_reply(runs) {
  const samples = [];
  let bytes = 0;
  for (let i = 0; i < runs; i++) {
    const t0 = now();
    const reply = await invoke('library');
    const t1 = now();
    const text = JSON.stringify(reply);
    bytes = new TextEncoder().encode(text).length;
    const t2 = now();
    JSON.parse(text);
    samples.push({ library_ms: t1 - t0, parse_ms: now() - t2 });
  }
  const t0 = now();
  await invoke('progress_all');
  return { ...summary(samples), progress_all_ms: Math.round((now() - t0) * 10) / 10, bytes, books: state.library_books.length };
}

// From the `library` reply in hand to the library drawn: what a reload does
// with it (the state, the emptied cover caches, the drawing).
async function first_draw(runs) {
  const samples = [];
  const reply = await invoke('library');
  for (let i = 0; i < runs; i++) {
    await covers_done();
    const books = structuredClone(reply);
    await frames();
    const t0 = now();
    state.library_books = books;
    state.books_by_id = new Map(books.map((b) => [b.id, b]));
    clear_cover_caches();
    render_library();
    const t1 = now();
    layout();
    const t2 = now();
    await frames();
    const t3 = now();
    await covers_done();
    samples.push({ draw_ms: t1 - t0, layout_ms: t2 - t1, to_frame_ms: t3 - t0, covers_answered_ms: now() - t3 });
  }
  return summary(samples);
}

// Where a drawing of the default shelves spends its time.
function draw_parts(runs) {
  const samples = [];
  const body = document.getElementById('libbody');
  for (let i = 0; i < runs; i++) {
    const t0 = now();
    const text = String(html`<div class="shelves">${default_shelves()}</div>`);
    const t1 = now();
    body.innerHTML = text;
    const t2 = now();
    attach_covers(body);
    const t3 = now();
    layout();
    const t4 = now();
    samples.push({ markup_ms: t1 - t0, parse_ms: t2 - t1, attach_covers_ms: t3 - t2, layout_ms: t4 - t3,
      markup_kb: text.length / 1024 });
  }
  render_library();
  return summary(samples);
}

function type_into_search(text) {
  const box = document.getElementById('q');
  box.value = text;
  box.dispatchEvent(new Event('input', { bubbles: true }));
}

// The last keystroke of `query` (from the text without its last character),
// through the search box's own handler. `match_ms` is the matching alone.
// `cold` puts fresh records in place just before the keystroke, as a reload
// does, so their folded texts are made during it.
async function keystroke(query, runs, { cold = false } = {}) {
  const samples = [];
  let shown = 0;
  for (let i = 0; i < runs; i++) {
    type_into_search(query.slice(0, -1));
    layout();
    await frames();
    const m0 = now();
    state.search_query = query;
    shown = state.library_books.filter(book_passes_filter).length;
    const m1 = now();
    state.search_query = query.slice(0, -1);
    if (cold) {
      const books = structuredClone(state.library_books);
      state.library_books = books;
      state.books_by_id = new Map(books.map((b) => [b.id, b]));
    }
    const t0 = now();
    type_into_search(query);
    const t1 = now();
    layout();
    const t2 = now();
    await frames();
    const t3 = now();
    samples.push({ match_ms: m1 - m0, draw_ms: t1 - t0, layout_ms: t2 - t1, to_frame_ms: t3 - t0 });
  }
  type_into_search('');
  await frames();
  return { query, shown, ...summary(samples) };
}

// Queries from the generated library: one book's title, the same with two
// letters of a word swapped, common words, an author's name, and "the".
function queries() {
  const title = state.library_books[Math.min(1234, state.library_books.length - 1)].title.toLowerCase();
  const words = title.split(' ');
  const noun = words[2];
  words[2] = noun[0] + noun[2] + noun[1] + noun.slice(3);
  return {
    exact: [title, 'silver lantern', 'quillfeather', 'the'],
    typo: [words.join(' '), 'silvr lantren', 'quilfeathr'],
  };
}

const PHASES = {
  reply: (runs) => bridge_reply(runs),
  first_draw: (runs) => first_draw(runs),
  draw_parts: (runs) => draw_parts(runs),
  async keys(runs) {
    await covers_done();
    const { exact, typo } = queries();
    const out = [];
    for (const query of exact) out.push(await keystroke(query, runs));
    for (const query of typo) out.push({ ...(await keystroke(query, runs)), typo: true });
    out.push({ ...(await keystroke(typo[0], 3, { cold: true })), typo: true, cold: true });
    return out;
  },
};

window.bench = {
  ready: () => state.library_books.length > 0 && !!document.querySelector('#libbody .shelves'),
  run: ({ phase, runs = 7 }) => PHASES[phase](runs),
};
