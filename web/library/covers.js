// Cover pictures: one loader for every place that shows one (cards, the book
// panel, the mini bar, the media session). A cover is drawn at once as a
// coloured placeholder with the title; the picture fades in over it if one
// comes.
//
// At most 4 `cover` commands run at once; later ones wait their turn, first
// in, first out. Each book is asked for once between two library reloads,
// however often and in however many places it is drawn, and a failure is
// remembered as "no cover" like any other answer.

import { call_background } from '../core/bridge.js';
import { html, isolated } from '../core/escape_html.js';
import { file_url } from '../core/file_url.js';
import { state } from '../core/page_state.js';

const MAX_RUNNING = 4;
const PLACEHOLDER_UNITS = 60;
const IMAGE_STYLE = 'opacity:0;position:absolute;inset:0;width:100%;height:100%;object-fit:cover;transition:opacity .2s';

let cover_cache = new Map();     // book id -> cover URL, "" for none
let cover_requests = new Map();  // book id -> the one promise of that book's URL
let running = 0;
const cover_queue = [];          // start steps waiting for a free slot
const attached = new WeakSet();  // images already handed to the loader

// Forgets every answer, so that each cover is asked for again. A request
// still running finishes and lands in the new cache.
export function clear_cover_caches() {
  cover_cache = new Map();
  cover_requests = new Map();
}

// The URL of the path the native side answers; "" for an empty answer.
async function ask_cover(id) {
  const path = await call_background('cover', { id });
  return typeof path === 'string' && path !== '' ? file_url(path) || '' : '';
}

// A failed or refused request counts as "no cover". Whatever happens in
// between, the slot is given back and the next waiting request starts: a
// slot lost once would stall every later cover for the page's whole life.
function start_step(id, settle) {
  return async () => {
    running += 1;
    let url = '';
    try {
      url = await ask_cover(id);
    } catch {
      url = '';
    } finally {
      cover_cache.set(id, url);
      running -= 1;
      const next = cover_queue.shift();
      if (next) next();
      settle(url);
    }
  };
}

// A promise of the book's cover URL ("" when it has none).
export function load_cover(book) {
  const id = book.id;
  if (cover_cache.has(id)) return Promise.resolve(cover_cache.get(id));
  if (cover_requests.has(id)) return cover_requests.get(id);
  let settle;
  const request = new Promise((resolve) => {
    settle = resolve;
  });
  cover_requests.set(id, request);
  const start = start_step(id, settle);
  if (running < MAX_RUNNING) start();
  else cover_queue.push(start);
  return request;
}

// 0..359 from the text's code points (the high surrogate for those beyond
// U+FFFF), so a title keeps its colour everywhere.
export function title_hue(text) {
  let h = 0;
  for (const point of String(text == null ? '' : text)) h = (h * 31 + point.charCodeAt(0)) % 360;
  return h;
}

// The first 60 UTF-16 code units, one fewer when the cut would split a
// character beyond U+FFFF in two.
function placeholder_text(title) {
  let end = Math.min(title.length, PLACEHOLDER_UNITS);
  if (end < title.length && /[\ud800-\udbff]/.test(title[end - 1])) end -= 1;
  return title.slice(0, end);
}

export function cover_placeholder(book) {
  const title = String(book.title == null ? '' : book.title);
  const hue = title_hue(title);
  const style = `background:linear-gradient(150deg,hsl(${hue} 45% 32%),hsl(${(hue + 40) % 360} 50% 16%))`;
  return html`<div class="ph" style="${style}"><span>${isolated(placeholder_text(title))}</span></div>`;
}

export function cover_markup(book) {
  return html`${cover_placeholder(book)}<img data-cover="${book.id}" alt="" style="${IMAGE_STYLE}">`;
}

function show_when_loaded(image, url) {
  image.addEventListener('load', () => {
    image.style.opacity = '1';
    const before = image.previousElementSibling;
    if (before && before.classList.contains('ph')) before.remove();
  }, { once: true });
  image.src = url;
}

// Starts loading every cover image under `root` that has not been started.
export function attach_covers(root = document) {
  if (!root || typeof root.querySelectorAll !== 'function') return;
  for (const image of root.querySelectorAll('img[data-cover]')) {
    if (attached.has(image)) continue;
    const book = state.books_by_id.get(image.getAttribute('data-cover'));
    if (!book) continue;
    attached.add(image);
    load_cover(book).then((url) => {
      if (url) show_when_loaded(image, url);
    });
  }
}
