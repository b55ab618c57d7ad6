// Updates: whether a newer version is offered (15 s after start, every 6 h,
// and on demand), the update box, and the install. The native side decides
// what is newer and does the whole install; the page only asks and shows.

import { call_background, call_command } from '../core/bridge.js';
import { after } from '../core/clock.js';
import { html } from '../core/escape_html.js';
import { open_pop } from '../core/pop.js';
import { error_text, toast } from '../core/toast.js';
import { pause_playing } from '../player/player.js';
import { record_place } from '../player/progress.js';

const INSTALL_DELAY_MS = 400;

// The version of the last update box shown in this run; an automatic check
// offers each version once per run.
let last_offered_version = '';

const wait = (ms) => new Promise((resolve) => after(ms, resolve));

async function install(box, close) {
  for (const button of box.querySelectorAll('button')) button.disabled = true;
  const texts = box.querySelectorAll('p');
  texts[texts.length - 1].innerHTML = String(html`<b>Downloading the update...</b> TAVRO Books closes and opens again by itself.`);
  try {
    pause_playing();
    record_place(true);
  } catch (e) {
    console.error('update: the place was not saved', e);
  }
  await wait(INSTALL_DELAY_MS);
  try {
    await call_command('install_update');
  } catch (e) {
    // Only this box goes: another pop-up may have taken its place meanwhile.
    close();
    toast("The update didn't install - " + error_text(e));
  }
}

function update_box(info) {
  const notes = String(info.notes ?? '');
  let installing = false;
  open_pop(
    html`<h3>UPDATE READY</h3><p style="color:var(--text);font-size:15px"><b>TAVRO Books ${info.version}</b></p>${notes ? html`<p>${notes}</p>` : ''}<p>Your books, places, bookmarks and settings are kept. TAVRO Books closes and opens again by itself.</p><div class="btns"><button class="big alt" data-close>LATER</button><button class="big" data-go>UPDATE NOW</button></div>`,
    (target, close) => {
      if (installing || !target.closest('[data-go]')) return;
      installing = true;
      install(target.closest('.pop'), close);
    },
  );
}

// One check; `manual` (CHECK FOR UPDATES) says how it went in a toast and
// always shows an offered update.
export async function poll_updates(manual = false) {
  const by_hand = manual === true;
  if (by_hand) toast('Checking for updates...');
  let info;
  try {
    info = await (by_hand ? call_command : call_background)('check_update');
  } catch (e) {
    if (by_hand) toast("Couldn't check for updates - " + error_text(e));
    return;
  }
  if (info == null || typeof info !== 'object') {
    if (by_hand) toast('You have the newest TAVRO Books');
    return;
  }
  const version = String(info.version ?? '');
  if (!by_hand && version === last_offered_version) return;
  last_offered_version = version;
  update_box({ version, notes: info.notes });
}

export const updates_part = { poll_updates };
