// The play state on screen: the panel's play button, the mini bar and the
// current card's PLAYING / PAUSED badge. Run on the audio element's play,
// pause and error events.

import { audio } from './audio_element.js';
import { show_card_play_state } from './book_cards.js';
import { icon_svg } from './icons.js';
import { render_mini_bar } from './mini_bar.js';

export function show_play_state() {
  const button = document.getElementById('pp');
  if (button) button.innerHTML = String(icon_svg(!audio || audio.paused ? 'play' : 'pause'));
  render_mini_bar();
  show_card_play_state();
}
