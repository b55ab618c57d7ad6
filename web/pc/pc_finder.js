// The PC finder, the pop-up "BOOKS FROM THE PC": lists the PCs that answer
// the client's discovery, joins one of them or a typed address, and asks
// again every 3 s while the PC waits for its own user to allow this device.
//
// Each opening has its own state (`finder`); every step that runs after a
// wait first asks whether that opening's box is still in the page, so a box
// that was closed stops its repeats within 3 s and is never drawn again.
// Texts from the PC (names) and from the person (the address) go into the
// markup escaped.

import { call_command } from '../core/bridge.js';
import { cancel, every } from '../core/clock.js';
import { html, isolated } from '../core/escape_html.js';
import { open_pop } from '../core/pop.js';
import { error_text, toast } from '../core/toast.js';
import { read_setting, write_setting } from '../core/ui_settings.js';
import { read_pc_address } from './pc_address.js';
import { poll_pc, sync_places } from './place_sharing.js';

const JOIN_RETRY_MS = 3000;
const ADDRESS_FIELD_STYLE =
  'flex:1;min-width:0;background:#0f0f15;color:inherit;border:1px solid #3a3a4c;border-radius:8px;padding:6px 8px';

export function join_status_line(reply, name) {
  if (reply === 'pending') return `On ${name}: click ALLOW in TAVRO KEL (it pops up there)...`;
  if (reply === 'denied') return `${name} said no (MUSIC SERVER > ALLOW there).`;
  if (reply === 'full') return `${name} has its limit of devices - raise it in MUSIC SERVER.`;
  return typeof reply === 'string' ? reply : '';
}

function search_markup(finder) {
  if (finder.found_pcs === null) return html`<p>Looking for the PC...</p>`;
  if (finder.found_pcs.length === 0) {
    const why = finder.look_error ? ` (${finder.look_error})` : '';
    return html`<p>No PC answered${why}. Is TAVRO KEL open, sharing, and on this Wi-Fi?</p>`;
  }
  return finder.found_pcs.map(
    (pc, i) => html`<div class="folder"><span>${isolated(pc.name)} · ${pc.ip}</span><button class="small" data-j="${i}">JOIN</button></div>`,
  );
}

function finder_markup(finder) {
  return html`<h3>BOOKS FROM THE PC</h3>
<p>On the PC: open TAVRO KEL &gt; PLAY &gt; MUSIC SERVER and tick <b>Share this PC's library</b>. The phone must be on the same Wi-Fi.</p>
${search_markup(finder)}
<p style="margin-top:10px">Or type the PC's address - TAVRO KEL shows it in PLAY &gt; MUSIC SERVER (like 192.168.1.20):</p>
<div class="folder"><input id="pcip" inputmode="decimal" placeholder="192.168.1.20" value="${finder.typed_address}" style="${ADDRESS_FIELD_STYLE}"><button class="small" data-jip>JOIN</button></div>
${finder.join_status ? html`<p style="color:var(--acc)">${finder.join_status}</p>` : ''}
<div class="btns"><button class="big alt" data-again>LOOK AGAIN</button><button class="big" data-close>CLOSE</button></div>`;
}

const is_open = (finder) => finder.wrap !== null && finder.wrap.isConnected;

function stop_joining(finder) {
  cancel(finder.join_timer);
  finder.join_timer = null;
}

// Closes the drawn box and draws a new one from the state: what was typed
// into the address field gives way to the accepted address.
function draw(finder) {
  if (finder.close) finder.close();
  finder.close = open_pop(finder_markup(finder), (target) => on_click(finder, target));
  const wraps = document.querySelectorAll('.pop-wrap');
  finder.wrap = wraps[wraps.length - 1] || null;
}

async function look_for_pcs(finder) {
  finder.found_pcs = null;
  finder.join_status = '';
  finder.look_error = '';
  draw(finder);
  try {
    const reply = await call_command('pc_find');
    finder.found_pcs = Array.isArray(reply) ? reply.filter((pc) => pc !== null && typeof pc === 'object') : [];
  } catch (e) {
    finder.look_error = error_text(e);
    finder.found_pcs = [];
  }
  if (is_open(finder)) draw(finder);
}

async function join_attempt(finder, target) {
  if (!is_open(finder)) {
    stop_joining(finder);
    return;
  }
  let reply;
  try {
    reply = await call_command('pc_join', { ip: target.ip, port: target.port, name: target.name });
  } catch (e) {
    stop_joining(finder);
    if (!is_open(finder)) return;
    finder.join_status = error_text(e);
    draw(finder);
    return;
  }
  if (!is_open(finder)) {
    // A join that was under way when the box closed still pairs the program.
    stop_joining(finder);
    if (reply === 'allowed') {
      await poll_pc();
      toast(`Joined ${target.name}`);
    }
    return;
  }
  if (reply === 'allowed') {
    stop_joining(finder);
    finder.close();
    await poll_pc();
    sync_places();
    toast(`Connected to ${target.name} - places are shared with your phone`);
    return;
  }
  finder.join_status = join_status_line(reply, target.name);
  if (reply !== 'pending') stop_joining(finder);
  draw(finder);
}

function on_click(finder, clicked) {
  if (clicked.closest('[data-again]')) {
    stop_joining(finder);
    finder.close();
    look_for_pcs(finder);
    return;
  }
  let target = null;
  if (clicked.closest('[data-jip]')) {
    const field = finder.wrap && finder.wrap.querySelector('#pcip');
    const typed = field ? field.value.trim() : '';
    target = read_pc_address(typed);
    if (!target) {
      toast('Type the address like 192.168.1.20');
      return;
    }
    finder.typed_address = typed;
    write_setting('books.pcip', typed);
  } else {
    const button = clicked.closest('[data-j]');
    if (!button || finder.found_pcs === null) return;
    const pc = finder.found_pcs[Number(button.getAttribute('data-j'))];
    if (!pc) return;
    target = { ip: pc.ip, port: pc.port, name: pc.name };
  }
  stop_joining(finder);
  join_attempt(finder, target);
  finder.join_timer = every(JOIN_RETRY_MS, () => join_attempt(finder, target));
}

// Opens the finder and starts a search. Called by CONNECT NOW when joining
// the local server did not work.
export function pc_finder() {
  const finder = {
    found_pcs: null,
    look_error: '',
    join_status: '',
    join_timer: null,
    typed_address: read_setting('books.pcip'),
    close: null,
    wrap: null,
  };
  look_for_pcs(finder);
}
