// The library folders: adding a suggested folder or one picked in the native
// picker (the welcome screen and the settings box), and the settings box's
// REMOVE, LOOK FOR NEW BOOKS and PICK THEM UP AGAIN. Each starts from a
// button press, so its commands go through `call_command` and the pressed
// button shows how they end; failures end in a toast.

import { call_command } from '../core/bridge.js';
import { state } from '../core/page_state.js';
import { guarded, page_parts } from '../core/parts.js';
import { is_object } from '../core/reply_shape.js';
import { error_text, toast } from '../core/toast.js';
import { redraw_views } from '../core/views.js';
import { poll_scan, progress_copy } from './library_loading.js';
import { render_library } from './library_view.js';

// A drawing fault after a folder was added is logged, not told as a failed add.
const draw_library = guarded('library', 'render_library', render_library);


// After an add or a pick: the folder list again, the rescan followed, and the
// view drawn, which now leaves the welcome screen.
async function folder_added() {
  const roots = await call_command('roots');
  state.library_roots = Array.isArray(roots) ? roots : [];
  poll_scan();
  draw_library();
}

export async function add_folder(path) {
  try {
    await call_command('add_root', { path });
    await folder_added();
  } catch (e) {
    toast(error_text(e));
  }
}

// A cancelled picker answers "" and changes nothing.
export async function pick_folder() {
  try {
    const picked = await call_command('pick_root');
    if (typeof picked !== 'string' || picked === '') return;
    await folder_added();
  } catch (e) {
    toast(error_text(e));
  }
}

// REMOVE in the settings box: no question asked. The box is opened again to
// show the new list; the library view changes when the rescan has ended. A
// refusal leaves the box open and shows only on the pressed button.
export async function remove_folder(path, close_box) {
  try {
    await call_command('remove_root', { path });
  } catch {
    return;
  }
  close_box();
  poll_scan();
  page_parts.settings.open_settings_box();
}

export async function look_for_new_books(close_box) {
  try {
    await call_command('rescan');
  } catch {
    return;
  }
  close_box();
  poll_scan();
  toast('Looking for new books...');
}

function picked_up_text(count) {
  if (count > 0) return `Picked up ${count} place${count === 1 ? '' : 's'} from Smart AudioBook Player`;
  return "Nothing new to pick up (books you've listened to here keep their place)";
}

// PICK THEM UP AGAIN: places from the other player's position files, then the
// whole progress map afresh (the current book's entry included).
export async function pick_up_places_again(close_box) {
  let message;
  try {
    const count = await call_command('import_again');
    message = picked_up_text(typeof count === 'number' ? count : 0);
  } catch (e) {
    // Not "nothing new": the import did not run, and saying so would hide it.
    message = "Couldn't pick up places - " + error_text(e);
  }
  try {
    const progress = await call_command('progress_all');
    if (is_object(progress)) state.progress_map = progress_copy(progress);
  } catch {
    // the map held before stays
  }
  toast(message);
  close_box();
  redraw_views();
}
