// The play state in the panel: its play button and the mini bar. Run on the
// audio element's play, pause and error events (the library's card badge
// follows beside it, see core/views.js).

import { audio } from '../core/audio_element.js';
import { icon_svg } from '../core/icons.js';
import { render_mini_bar } from './mini_bar.js';

export function show_play_state() {
  const button = document.getElementById('pp');
  if (button) button.innerHTML = String(icon_svg(!audio || audio.paused ? 'play' : 'pause'));
  render_mini_bar();
}
