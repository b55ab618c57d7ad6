// Place sharing with the phone: the page's side of the link to the PC client.
// The page is told nothing: it asks `pc_state` every 3 s, keeps the reply as
// `state.pc_status`, reloads the library when the client's change counter
// moves, and shows each new problem text of the client once. While not
// joined, and unless the person chose STOP SHARING ("books.pcoff"), it asks
// TAVRO KEL on this computer to let it in, at start and every 60 s.
//
// Everything runs on the page's one thread; polls are not serialised, so two
// can be under way at once and each reply replaces the state when it comes.

import { call_background } from '../core/bridge.js';
import { state } from '../core/page_state.js';
import { is_object, text_of } from '../core/reply_shape.js';
import { toast } from '../core/toast.js';
import { read_setting } from '../core/ui_settings.js';
import { reload_library } from '../library/library_loading.js';
import { render_library } from '../library/library_view.js';

export const LOCAL_SERVER = { ip: '127.0.0.1', port: 47822, name: 'TAVRO KEL' };


// The client's change counter the page last took in; -1 until the first
// state, which only records it (the library was loaded just before).
let seen_pc_rev = -1;

export function joined() {
  return is_object(state.pc_status) && state.pc_status.joined === true;
}

// A stored "books.pcoff" that is not a boolean reads as false, so a text
// such as "false" can never switch sharing off by being truthy.
export const sharing_off = () => read_setting('books.pcoff') === true;

export async function poll_pc() {
  let reply;
  try {
    reply = await call_background('pc_state');
  } catch {
    return;
  }
  if (!is_object(reply)) return;
  const previous = state.pc_status;
  state.pc_status = reply;
  // Compared with the poll before only: a text that is emptied and comes
  // back shows again.
  const msg = text_of(reply.msg);
  if (previous && msg !== '' && msg !== text_of(previous.msg)) toast(msg, true);
  if (reply.rev !== seen_pc_rev) {
    const first = seen_pc_rev === -1;
    seen_pc_rev = reply.rev;
    if (!first) await reload_library();
  }
}

// One places sync; its reply and failure are of no interest to the page.
export const sync_places = () => call_background('pc_sync').catch(() => {});

// While joined at start: the PC's book list as the client holds it (for the
// search), and one places sync. Neither is waited for.
export function start_joined() {
  call_background('pc_books', { refresh: false }).then(
    (list) => {
      if (!Array.isArray(list)) return;
      state.pc_books = list.filter(is_object);
      render_library();
    },
    () => {},
  );
  sync_places();
}

export async function auto_connect() {
  if (joined() || sharing_off()) return;
  let reply = '';
  try {
    reply = await call_background('pc_join', { ...LOCAL_SERVER });
  } catch {
    reply = '';
  }
  // "pending", "denied", "full" and failures wait for the next run.
  if (reply !== 'allowed') return;
  await poll_pc();
  sync_places();
  toast('Sharing places with your phone through TAVRO KEL');
}
