// The page with the real player and the real PC piece for the end-to-end
// suites, and a stand-in for the library piece that loads the library and the
// places as it does. Puts the player's state and operations (and the PC
// piece's, and its finder) on `window.e2e_player`; the button
// #e2e-play gives play the click the engine wants before it lets a page play.

import { boot } from '../../../web/core/boot.js';
import { call_command } from '../../../web/core/bridge.js';
import { state } from '../../../web/core/page_state.js';
import { with_parts } from '../../../web/core/parts.js';
import { pc_finder } from '../../../web/pc/pc_finder.js';
import { pc_part } from '../../../web/pc/pc_part.js';
import * as player from '../../../web/player/player.js';
import { player_part } from '../../../web/player/player_part.js';
import { adopt_reload } from '../../../web/player/reload_merge.js';
import * as tick from '../../../web/player/playback_tick.js';
import { bookTime } from '../../../web/player/place.js';
import { audio } from '../../../web/core/audio_element.js';

const library = {
  async reload_library() {
    const [books, places] = await Promise.all([
      call_command('library').catch(() => []),
      call_command('progress_all').catch(() => ({})),
    ]);
    state.library_books = books;
    state.books_by_id = new Map(books.map((b) => [b.id, b]));
    adopt_reload(places);
  },
};

boot(with_parts({ player: player_part, library, pc: pc_part }));

const button = document.createElement('button');
button.id = 'e2e-play';
button.textContent = 'PLAY';
button.style.cssText = 'position:fixed;right:8px;bottom:8px;z-index:99';
button.addEventListener('click', () => player.toggle_play());
document.body.appendChild(button);

window.e2e_player = {
  state,
  player,
  pc: pc_part,
  pc_finder,
  tick,
  reload: () => library.reload_library(),
  audio: () => audio,
  place() {
    const a = audio;
    return {
      book: state.current_book && state.current_book.id,
      file: state.file_index,
      time: bookTime(),
      paused: a.paused,
      rate: a.playbackRate,
      pitch: a.preservesPitch,
      src: a.src,
      ready: a.readyState,
      error: a.error ? a.error.code : 0,
    };
  },
};
