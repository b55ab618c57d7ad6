// Button feedback: the control a person pressed shows that its command runs
// (busy), and how it ended (ok or bad).
//
// A command belongs to a press only when the pressed control's own handler
// sends it: while the press event is being dispatched, from the document's
// capture phase to the window's bubble phase, and within 1500 ms of the press.
// Polls, timed saves and replies run outside that dispatch, so they can never
// make a press that worked flash red. Work a handler starts for the view
// (cover requests of a redraw) goes through `call_background` for the same
// reason.

import { after, cancel, since_load } from './clock.js';

const SELECTOR = 'button, [role=button], input[type=button], input[type=submit], .btn';
const PRESS_FLASH_MS = 140;
const OWN_COMMAND_MS = 1500;
const BUSY_AFTER_MS = 350;
const OK_FLASH_MS = 700;
const BAD_FLASH_MS = 1600;

const STYLE = `
.fbx-press{filter:brightness(1.35)!important;transform:scale(.96)!important;transition:transform .08s,filter .08s!important}
.fbx-busy{position:relative!important;cursor:progress!important;padding-right:22px!important;animation:fbxPulse .9s ease-in-out infinite!important}
.fbx-busy::after{content:"";position:absolute;right:6px;top:50%;margin-top:-6px;width:10px;height:10px;box-sizing:content-box;border:2px solid currentColor;border-right-color:transparent;border-radius:50%;animation:fbxSpin .7s linear infinite}
.fbx-ok{box-shadow:0 0 0 2px #5cc96f,0 0 12px #5cc96f!important}
.fbx-bad{box-shadow:0 0 0 2px #e0573f,0 0 12px #e0573f!important}
@keyframes fbxPulse{50%{opacity:.62}}
@keyframes fbxSpin{to{transform:rotate(360deg)}}
`;

let last_pressed = null;
let last_press_time = -Infinity;
let handler_of = null;  // the pressed control while its own handler runs
const busy_count = new WeakMap();

function flash_class(element, name, ms) {
  element.classList.add(name);
  after(ms, () => element.classList.remove(name));
}

function note_press(event) {
  const target = event.target;
  const pressed = target && target.closest ? target.closest(SELECTOR) : null;
  if (!pressed || pressed.disabled) return;
  last_pressed = pressed;
  last_press_time = since_load();
  handler_of = pressed;
  // Normally `end_press` closes the scope; a handler that stops the event's
  // propagation leaves that to the first timer after the press.
  after(0, () => {
    if (handler_of === pressed) handler_of = null;
  });
  if (event.type === 'pointerdown') flash_class(pressed, 'fbx-press', PRESS_FLASH_MS);
}

function end_press() {
  handler_of = null;
}

export function install_button_feedback() {
  try {
    if (window.__fbxOn) return;
    window.__fbxOn = true;
    if (!document.getElementById('fbx-style')) {
      const style = document.createElement('style');
      style.id = 'fbx-style';
      style.textContent = STYLE;
      (document.head || document.documentElement).appendChild(style);
    }
    document.addEventListener('pointerdown', note_press, true);
    document.addEventListener('click', note_press, true);
    window.addEventListener('pointerdown', end_press);
    window.addEventListener('click', end_press);
  } catch {
    // the page works on without feedback
  }
}

function mark_busy(button) {
  busy_count.set(button, (busy_count.get(button) || 0) + 1);
  button.classList.add('fbx-busy');
  button.setAttribute('aria-busy', 'true');
}

function end_busy(button, ok) {
  const left = Math.max(0, (busy_count.get(button) || 1) - 1);
  busy_count.set(button, left);
  if (left > 0) return;
  button.classList.remove('fbx-busy');
  button.removeAttribute('aria-busy');
  if (ok) flash_class(button, 'fbx-ok', OK_FLASH_MS);
  else flash_class(button, 'fbx-bad', BAD_FLASH_MS);
}

function owner_of_new_command(name) {
  const button = last_pressed;
  if (!button || handler_of !== button) return null;
  if (name.startsWith('plugin:event|')) return null;
  if (since_load() - last_press_time >= OWN_COMMAND_MS) return null;
  return button.isConnected ? button : null;
}

// Gives back `promise` unchanged; marks the pressed button while it runs when
// the command is that button's own.
export function track_command(name, promise) {
  try {
    const button = owner_of_new_command(String(name));
    if (!button) return promise;
    let shown = false;
    const timer = after(BUSY_AFTER_MS, () => {
      shown = true;
      mark_busy(button);
    });
    const settle = (ok) => {
      try {
        cancel(timer);
        if (shown) end_busy(button, ok);
        else if (!ok) flash_class(button, 'fbx-bad', BAD_FLASH_MS);
      } catch {
        // feedback never throws into the page
      }
    };
    promise.then(() => settle(true), () => settle(false));
  } catch {
    // as above
  }
  return promise;
}
