// What the page script does when it loads, in order, given the page's parts
// (see parts.js): the parts become `page_parts`, through which every module
// reaches them from then on; then the button feedback, the stored settings,
// the audio element, every listener, then the start sequence.
// `window.__booksApi` is set once the start has sent its first requests,
// before the library has arrived.

import { make_audio } from './audio_element.js';
import { install_button_feedback } from './button_feedback.js';
import { install_keys } from './keys.js';
import { make_page_api } from './page_api.js';
import { install_page_listeners } from './page_listeners.js';
import { state } from './page_state.js';
import { page_parts, wire_parts } from './parts.js';
import { install_search_box } from './search_box.js';
import { start_ui } from './start_ui.js';
import { load_ui_settings, settings } from './ui_settings.js';

// A piece that fails while it installs itself is left out; the frame, the keys
// and the start still come, so the page never stays blank. The parts' members
// log their own failures (parts.js); the audio element is made here, outside
// them, so its making has a guard of its own.
function install_player() {
  let element;
  try {
    element = make_audio(settings.vol);
  } catch (e) {
    console.error('load: player failed', e);
    return;
  }
  page_parts.player.install(element);
}

export function boot(parts) {
  wire_parts(parts);
  install_button_feedback();
  Object.assign(state, load_ui_settings());
  install_player();
  page_parts.library.install();
  install_search_box();
  page_parts.panel.install();
  page_parts.player.install_media_session();
  install_page_listeners();
  install_keys();
  start_ui();
  window.__booksApi = make_page_api();
}
