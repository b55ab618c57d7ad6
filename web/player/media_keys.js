// The media keys of the platform's media session driving the player.

import { state } from '../core/page_state.js';
import { settings } from '../core/ui_settings.js';
import { session } from './media_session.js';
import { chapterJump, pause_playing, skip, start_playing } from './player.js';

// The six handlers, once at script load. The offsets an action carries are
// ignored: a seek always moves by the person's own setting.
export function install_media_session() {
  const ms = session();
  if (!ms) return;
  const actions = {
    play: () => start_playing(),
    pause: () => pause_playing(),
    seekbackward: () => skip(-settings.back),
    seekforward: () => skip(settings.fwd),
    previoustrack: () => chapterJump(-1),
    nexttrack: () => chapterJump(1),
  };
  for (const [action, handler] of Object.entries(actions)) {
    try {
      ms.setActionHandler(action, () => {
        if (state.current_book) handler();
      });
    } catch {
      // an action the platform does not offer; the others stay
    }
  }
}
