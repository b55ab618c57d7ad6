// The settings box's PLACES WITH YOUR PHONE section and its two buttons. The
// section is drawn from the last PC state when the box opens.

import { call_command } from '../core/bridge.js';
import { confirm_box } from '../core/confirm_box.js';
import { html } from '../core/escape_html.js';
import { state } from '../core/page_state.js';
import { error_text, toast } from '../core/toast.js';
import { read_setting, write_setting } from '../core/ui_settings.js';
import { render_library } from '../library/library_view.js';
import { pc_finder } from './pc_finder.js';
import { auto_connect, joined, poll_pc } from './place_sharing.js';

const LEFT_ROW = 'justify-content:flex-start;margin-top:6px';

function joined_text(status) {
  const reach = status.online === true ? 'connected' : 'not reachable right now';
  const msg = typeof status.msg === 'string' && status.msg !== '' ? html` ${status.msg}` : '';
  return html`<p>Sharing places through <b>${status.pc}</b> (${reach}). A book you listen to on the phone carries on here, and the other way round.${msg}</p><div class="btns" style="${LEFT_ROW}"><button class="small" data-pcforget>STOP SHARING</button></div>`;
}

function not_joined_text(switched_off) {
  const why = switched_off ? ' - it was switched off with STOP SHARING' : " - TAVRO KEL isn't answering right now";
  return html`<p>Listen on the phone, carry on here (and the other way round). This happens by itself while TAVRO KEL is open on this PC${why}.</p><div class="btns" style="${LEFT_ROW}"><button class="small" data-pcjoin>CONNECT NOW</button></div>`;
}

export function sharing_section() {
  const status = state.pc_status;
  const body = status && status.joined === true ? joined_text(status) : not_joined_text(read_setting('books.pcoff'));
  return html`<div class="sec">PLACES WITH YOUR PHONE</div>${body}`;
}

// CONNECT NOW: sharing on again and one join attempt at once; the PC finder
// when that did not join.
export async function connect_now(close_box) {
  close_box();
  write_setting('books.pcoff', false);
  try {
    await auto_connect();
  } catch (e) {
    console.error('connect: the join attempt failed', e);
  }
  if (!joined()) pc_finder();
}

// STOP SHARING: asked first; a refused `pc_forget` is said, since the box
// that held the button is gone and nothing else would show it.
export async function stop_sharing() {
  const yes = await confirm_box(
    'FORGET THE PC',
    "Books already on the phone stay. The PC's other books and place-sharing stop until you JOIN again.",
    'FORGET',
  );
  if (!yes) return;
  try {
    await call_command('pc_forget');
  } catch (e) {
    toast("Couldn't stop sharing - " + error_text(e));
    return;
  }
  write_setting('books.pcoff', true);
  try {
    await poll_pc();
  } catch (e) {
    console.error('stop sharing: the PC state was not read', e);
  }
  render_library();
}
