// The page's copies of the library, the listening places and the library
// folders, and the following of a rescan on the native side. The page is not
// told when a rescan ends: it asks for the scan status every 0.7 s while one
// runs, and reloads whenever the count of finished rescans moves.

import { audio } from './audio_element.js';
import { call_background } from './bridge.js';
import { after } from './clock.js';
import { count_text } from './count_text.js';
import { clear_cover_caches } from './covers.js';
import { find_loaded_file } from './current_book_file.js';
import { page_parts } from './page_parts.js';
import { state } from './page_state.js';
import { redraw_views } from './redraw_views.js';
import { render_scan_bar } from './scan_bar.js';
import { toast } from './toast.js';

const POLL_MS = 700;

const is_object = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const at_of = (record) => (is_object(record) && typeof record.at === 'number' && Number.isFinite(record.at) ? record.at : 0);

async function fetch_or(name, check, fallback) {
  try {
    const reply = await call_background(name);
    return check(reply) ? reply : fallback;
  } catch {
    return fallback;
  }
}

// A map without a prototype, so a book id such as "__proto__" is a key like
// any other.
function progress_copy(reply) {
  const map = Object.create(null);
  for (const [id, record] of Object.entries(reply)) map[id] = record;
  return map;
}

// The current book's place: the page's own record wins, unless the player is
// paused and the stored one is newer (it came from the phone through the PC).
// Gives whether the stored place won.
function merge_current_place(page_record) {
  const book = state.current_book;
  if (!book || page_record === undefined) return false;
  const stored = state.progress_map[book.id];
  if (audio && audio.paused && at_of(stored) > at_of(page_record)) return true;
  state.progress_map[book.id] = page_record;
  return false;
}

// Points the player at the fresh record of its book when the book and the
// loaded file are still there; otherwise the old record stays current and
// goes on playing.
function follow_current_book(stored_won) {
  const old = state.current_book;
  if (!old) return;
  const fresh = state.books_by_id.get(old.id);
  if (!fresh) return;
  if (stored_won) {
    // openBook finds the file of the stored place in the fresh record itself.
    state.current_book = fresh;
    page_parts.player.openBook(fresh, false);
    toast('Carried on from your phone: ' + String(fresh.title == null ? '' : fresh.title));
    return;
  }
  const index = find_loaded_file(old, state.file_index, fresh);
  if (index < 0) return;
  state.current_book = fresh;
  state.file_index = index;
}

export async function reload_library() {
  const [books, progress, roots] = await Promise.all([
    fetch_or('library', Array.isArray, []),
    fetch_or('progress_all', is_object, {}),
    fetch_or('roots', Array.isArray, []),
  ]);
  state.library_books = books.filter(is_object);
  state.library_roots = roots;
  state.books_by_id = new Map(state.library_books.map((b) => [b.id, b]));
  const current = state.current_book;
  const page_record = current ? state.progress_map[current.id] : undefined;
  state.progress_map = progress_copy(progress);
  const stored_won = merge_current_place(page_record);
  follow_current_book(stored_won);
  if (state.panel_book) state.panel_book = state.books_by_id.get(state.panel_book.id) || null;
  clear_cover_caches();
  redraw_views();
}

const wait = (ms) => new Promise((resolve) => after(ms, resolve));

let polling = false;

// Follows a rescan until a reply says it no longer runs; at most one loop at
// a time, and a failed `scan_state` ends it quietly.
export async function poll_scan() {
  if (polling) return;
  polling = true;
  try {
    for (;;) {
      const reply = await fetch_or('scan_state', is_object, null);
      if (!reply) return;
      const was_running = !!(state.scan_status && state.scan_status.running);
      state.scan_status = reply;
      if (reply.rev !== state.seen_scan_rev) {
        state.seen_scan_rev = reply.rev;
        await page_parts.library.reload_library();
        const imported = typeof reply.imported === 'number' ? reply.imported : 0;
        if (imported > 0) toast(`Picked up your place in ${count_text(imported, 'book')} from Smart AudioBook Player`);
      } else {
        render_scan_bar();
      }
      if (!reply.running) {
        if (was_running) render_scan_bar();
        return;
      }
      await wait(POLL_MS);
    }
  } finally {
    polling = false;
  }
}
