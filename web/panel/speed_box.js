// The speed box: the playback rate as a big number, a slider from 0.5x to
// 3x with 0.05 steps on its two sides, and eight choices. It stays open
// until DONE, Escape or a press outside it; the player keeps the rate within
// 0.5 .. 3 and rounds it to hundredths.

import { playback_rate } from '../core/audio_element.js';
import { html, raw } from '../core/escape_html.js';
import { format_speed } from '../core/formatters.js';
import { open_pop } from '../core/pop.js';
import { setSpeed } from '../player/player.js';

export const SPEED_CHOICES = [0.8, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5];

const slider_value = (r) => Math.round(r * 100);
const slider_fill = (r) => ((r - 0.5) / 2.5) * 100 + '%';
const chosen = (choice, r) => Math.abs(choice - r) < 0.001;

// Shows the player's rate in the open box.
export function show_speed_in_box() {
  const r = playback_rate();
  const number = document.getElementById('spdn');
  if (number) number.textContent = format_speed(r);
  const slider = document.getElementById('spdr');
  if (slider) {
    slider.value = String(slider_value(r));
    slider.style.setProperty('--p', slider_fill(r));
  }
  for (const button of document.querySelectorAll('.pop [data-sp]')) {
    button.classList.toggle('on', chosen(Number(button.getAttribute('data-sp')), r));
  }
}

// The speed slider of the box moved (the panel's input listener).
export function speed_slider_moved(slider) {
  setSpeed(Number(slider.value) / 100);
  show_speed_in_box();
}

export function speed_box() {
  const r = playback_rate();
  const choices = SPEED_CHOICES.map((c) =>
    html`<button data-sp="${String(c)}"${raw(chosen(c, r) ? ' class="on"' : '')}>${format_speed(c)}</button>`);
  open_pop(
    html`<h3>SPEED</h3><div class="big-n" id="spdn">${format_speed(r)}</div>` +
      html`<div class="seek"><button class="small" data-sd="-5">-</button><input type="range" id="spdr" min="50" max="300" step="5" value="${
        slider_value(r)}" style="--p:${slider_fill(r)}"><button class="small" data-sd="5">+</button></div>` +
      html`<div class="grid2">${choices}</div><p>Voices keep their normal pitch. Each book remembers its own speed.</p>` +
      html`<div class="btns"><button class="big" data-close>DONE</button></div>`,
    (target) => {
      const choice = target.closest('[data-sp]');
      const step = target.closest('[data-sd]');
      if (choice) setSpeed(Number(choice.getAttribute('data-sp')));
      else if (step) setSpeed(playback_rate() + Number(step.getAttribute('data-sd')) / 100);
      else return;
      show_speed_in_box();
    },
  );
}
