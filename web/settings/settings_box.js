// The settings box: the library folders, place sharing, the jump lengths,
// smart rewind, Smart AudioBook Player, the keys, help and the about line.
// Drawn afresh at every opening; it holds no state of its own, and every
// setting is stored the moment it changes.

import { app_version } from '../core/app_version.js';
import { call_command } from '../core/bridge.js';
import { html, isolated } from '../core/escape_html.js';
import { state } from '../core/page_state.js';
import { open_pop } from '../core/pop.js';
import { error_text, toast } from '../core/toast.js';
import { JUMPS, settings, write_setting } from '../core/ui_settings.js';
import { look_for_new_books, pick_folder, pick_up_places_again, remove_folder } from '../library/library_folders.js';
import { render_panel } from '../panel/book_panel.js';
import { connect_now, sharing_section, stop_sharing } from '../pc/sharing_section.js';
import { open_idea_form } from './idea_form.js';
import { poll_updates } from './updates.js';

const APP_NAME = 'TAVRO Books';

const KEYS = [
  ['Space', 'play / pause'],
  ['Left / Right', 'back / forward'],
  ['Shift + Left / Right', 'chapter'],
  ['[ and ]', 'slower / faster'],
  ['B', 'bookmark'],
  ['Ctrl + F', 'search'],
];

function jump_select(id, current) {
  const options = JUMPS.map((s) => html`<option value="${s}"${current === s ? html` selected` : ''}>${s} s</option>`);
  return html`<select id="${id}">${options}</select>`;
}

function folder_rows(roots) {
  if (roots.length === 0) return html`<p>No folders yet.</p>`;
  return roots.map((path) => html`<div class="folder"><span title="${path}">${isolated(path)}</span><button class="small" data-rm="${path}">REMOVE</button></div>`);
}

function sabp_section(count) {
  if (!(count > 0)) return '';
  return html`<div class="sec">SMART AUDIOBOOK PLAYER</div><p>${count} books have places saved by Smart AudioBook Player. They were picked up when the books were first found.</p><div class="btns" style="justify-content:flex-start"><button class="small" data-sabp>PICK THEM UP AGAIN</button></div>`;
}

export function settings_markup(roots, sabp_count) {
  const keys = KEYS.map(([key, meaning], i) => html`${i ? html`<br>` : ''}<b>${key}</b> ${meaning}`);
  return html`<h3>SETTINGS</h3><div class="sec">LIBRARY FOLDERS</div>${folder_rows(roots)}<div class="btns" style="justify-content:flex-start;margin-top:6px"><button class="small" data-add>+ ADD FOLDER</button><button class="small" data-rescan>LOOK FOR NEW BOOKS</button></div>${sharing_section()}<div class="sec">BUTTONS</div><div class="opt">Back button jumps${jump_select('o-back', settings.back)}&nbsp;Forward${jump_select('o-fwd', settings.fwd)}</div><label class="opt"><input type="checkbox" id="o-smart"${settings.smart ? html` checked` : ''}>Smart rewind: after a pause, go back a few seconds (more after a long pause)</label>${sabp_section(sabp_count)}<div class="sec">KEYS</div><div class="keys">${keys}</div><div class="sec">HELP</div><div class="btns" style="justify-content:flex-start;margin-top:0"><button class="small" data-man>USER MANUAL</button><button class="small" data-upd>CHECK FOR UPDATES</button><button class="small" data-idea>SEND AN IDEA</button></div><div class="btns"><button class="big" data-close>DONE</button></div><p id="about" style="font-size:11px;margin-top:10px">${APP_NAME}</p>`;
}

async function open_manual() {
  try {
    await call_command('manual_open');
  } catch (e) {
    toast("Couldn't open the manual - " + error_text(e));
  }
}

// The box's controls in the order a click is tested against them; the first
// one holding the clicked element acts.
const CONTROLS = [
  ['[data-rm]', (el, close) => remove_folder(el.getAttribute('data-rm'), close)],
  ['[data-add]', (el, close) => {
    close();
    pick_folder();
  }],
  ['[data-rescan]', (el, close) => look_for_new_books(close)],
  ['[data-idea]', (el, close) => {
    close();
    open_idea_form(APP_NAME);
  }],
  ['[data-pcjoin]', (el, close) => connect_now(close)],
  ['[data-pcforget]', () => stop_sharing()],
  ['[data-man]', (el, close) => {
    close();
    open_manual();
  }],
  ['[data-upd]', (el, close) => {
    close();
    poll_updates(true);
  }],
  ['[data-sabp]', (el, close) => pick_up_places_again(close)],
];

function on_click(target, close) {
  for (const [selector, act] of CONTROLS) {
    const el = target.closest(selector);
    if (el) {
      act(el, close);
      return;
    }
  }
}

// A jump choice is one of the offered numbers; anything else (a page script
// that set a strange value) is not stored.
function on_change(event) {
  const control = event.target;
  if (control.id === 'o-back' || control.id === 'o-fwd') {
    const seconds = Number(control.value);
    const key = control.id === 'o-back' ? 'back' : 'fwd';
    if (JUMPS.includes(seconds)) {
      settings[key] = seconds;
      write_setting('books.' + key, seconds);
    }
  } else if (control.id === 'o-smart') {
    settings.smart = !!control.checked;
    write_setting('books.smart', settings.smart);
  }
  render_panel();
}

export async function open_settings() {
  try {
    const roots = await call_command('roots');
    if (Array.isArray(roots)) state.library_roots = roots;
  } catch {
    // the list held before stays
  }
  const sabp_count = state.library_books.filter((b) => Array.isArray(b.sabp) && b.sabp.length > 0).length;
  open_pop(settings_markup(state.library_roots, sabp_count), on_click);
  const box = document.body.lastElementChild.querySelector('.pop');
  box.addEventListener('change', on_change);
  const about = box.querySelector('#about');
  try {
    const version = await app_version();
    about.textContent = `${APP_NAME} ${version}`;
  } catch {
    // the line stays the name alone
  }
}

export const settings_part = { open_settings_box: open_settings };
