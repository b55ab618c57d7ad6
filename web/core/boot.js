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
// and the start still come, so the page never stays blank.
function install(name, run) {
  try {
    run();
  } catch (e) {
    console.error(`load: ${name} failed`, e);
  }
}

export function boot(parts) {
  wire_parts(parts);
  install_button_feedback();
  Object.assign(state, load_ui_settings());
  install('player', () => page_parts.player.install(make_audio(settings.vol)));
  install('library', () => page_parts.library.install());
  install_search_box();
  install('panel', () => page_parts.panel.install());
  install('media session', () => page_parts.player.install_media_session());
  install_page_listeners();
  install_keys();
  start_ui();
  window.__booksApi = make_page_api();
}
