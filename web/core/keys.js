// The keyboard: one keydown handler on the document. Keys typed into a field
// or inside a pop-up belong there; everything else drives the player.

import { playback_rate } from './audio_element.js';
import { page_parts } from './parts.js';
import { clear_search, focus_search } from './search_box.js';
import { settings } from './ui_settings.js';

const TYPING = 'input[type=text], input:not([type]), textarea, select, .pop-wrap, .idea-wrap';
const SPEED_STEP = 0.05;

function on_key(e) {
  const target = e.target;
  if (target && target.closest && target.closest(TYPING)) {
    if (e.key === 'Escape' && target.id === 'q') clear_search();
    return;
  }
  if ((e.ctrlKey || e.metaKey) && typeof e.key === 'string' && e.key.toLowerCase() === 'f') {
    e.preventDefault();
    focus_search();
    return;
  }
  const player = page_parts.player;
  if (!player.has_book()) return;
  switch (e.key) {
    case ' ':
      e.preventDefault();
      player.toggle_play();
      break;
    case 'ArrowLeft':
      e.preventDefault();
      if (e.shiftKey) player.chapterJump(-1);
      else player.skip(-settings.back);
      break;
    case 'ArrowRight':
      e.preventDefault();
      if (e.shiftKey) player.chapterJump(1);
      else player.skip(settings.fwd);
      break;
    case '[':
      player.setSpeed(playback_rate() - SPEED_STEP);
      break;
    case ']':
      player.setSpeed(playback_rate() + SPEED_STEP);
      break;
    case 'b':
    case 'B':
      page_parts.panel.bookmark_box();
      break;
    case 'Escape':
      if (document.body.classList.contains('side-open')) page_parts.panel.close_panel();
      break;
    default:
  }
}

export function install_keys() {
  document.addEventListener('keydown', on_key);
}
