// The welcome screen, for a person with no library folders, no books and no
// joined PC: the suggested folders as buttons, and the folder picker.

import { call_background } from '../core/bridge.js';
import { html, isolated } from '../core/escape_html.js';
import { logo } from '../core/logo.js';

// Counts the drawings of the library view. A `suggest_roots` reply that comes
// after a newer drawing is dropped, so a late reply never puts the welcome
// screen over a library that has folders or books by now.
let drawing = 0;

export function note_library_drawing() {
  drawing += 1;
  return drawing;
}

async function suggested_folders() {
  try {
    const reply = await call_background('suggest_roots');
    return Array.isArray(reply) ? reply.filter((p) => typeof p === 'string') : [];
  } catch {
    return [];
  }
}

// Asks for the suggestions (again at every drawing), then fills `container`
// unless the view was drawn again meanwhile.
export async function render_welcome(container) {
  const mine = drawing;
  const folders = await suggested_folders();
  if (mine !== drawing || !container.isConnected) return;
  const pick_class = folders.length ? 'big alt' : 'big';
  container.innerHTML = String(html`<div class="welcome"><div class="box">${logo()}<h1>Where are your audiobooks?</h1><p>Pick the folder that holds them. Every folder of audio files inside it becomes a book; folders of books become a series. Your places from Smart AudioBook Player are picked up automatically.</p><div class="opts">${
    folders.map((path) => html`<button class="big" data-root="${path}">USE ${isolated(path)}</button>`)}<button id="pickroot" class="${pick_class}">PICK A FOLDER...</button></div></div></div>`);
}
