// The page's copies of the library, the listening places and the library
// folders, and the following of a rescan on the native side. The page is not
// told when a rescan ends: it asks for the scan status every 0.7 s while one
// runs, and reloads whenever the count of finished rescans moves.

import { call_background } from '../core/bridge.js';
import { after } from '../core/clock.js';
import { count_text } from '../core/count_text.js';
import { state } from '../core/page_state.js';
import { guarded, page_parts } from '../core/parts.js';
import { is_object } from '../core/reply_shape.js';
import { toast } from '../core/toast.js';
import { redraw_views } from '../core/views.js';
import { adopt_reload } from '../player/reload_merge.js';
import { clear_cover_caches } from './covers.js';
import { render_scan_bar } from './scan_bar.js';

const POLL_MS = 700;

// A fault while the player takes the places must not keep the fresh library
// from the views.
const player_adopt_reload = guarded('player', 'adopt_reload', adopt_reload);


async function fetch_or(name, check, fallback) {
  try {
    const reply = await call_background(name);
    return check(reply) ? reply : fallback;
  } catch {
    return fallback;
  }
}

// The progress map of a `progress_all` reply: without a prototype, so a book
// id such as "__proto__" is a key like any other.
export function progress_copy(reply) {
  const map = Object.create(null);
  for (const [id, record] of Object.entries(reply)) map[id] = record;
  return map;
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
  // The player takes the places: its own place of the book it holds wins
  // unless a newer one came while it was paused, and it moves to the fresh
  // record of that book only when the file it has loaded is still in it.
  player_adopt_reload(progress_copy(progress));
  clear_cover_caches();
  // The panel moves to the fresh record of its book, drawn with the views.
  if (state.panel_book) page_parts.panel.show_in_panel(state.books_by_id.get(state.panel_book.id), { draw: false });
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
        await reload_library();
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
