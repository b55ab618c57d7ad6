// The player's members of the page's parts (see core/parts.js).

import { install_media_session } from './media_keys.js';
import { bookTime, has_book } from './place.js';
import { start_playback_tick } from './playback_tick.js';
import { chapterJump, openBook, seekBook, setSpeed, skip, toggle_play } from './player.js';
import { install_player_events } from './player_events.js';
import { record_place } from './progress.js';
import { reopen_at_start } from './reopen_book.js';

export const player_part = {
  install(audio) {
    install_player_events(audio);
    start_playback_tick();
  },
  install_media_session,
  reopen_at_start,
  has_book,
  record_place_now: () => record_place(true),
  openBook,
  seekBook,
  bookTime,
  skip,
  setSpeed,
  chapterJump,
  toggle_play,
};
