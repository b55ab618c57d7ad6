// The TV remote: PLAY ON TV hands the player's book and its place to the PC,
// which passes it on to TAVRO Books on the TV, and the pop-up "PLAYING ON THE
// TV" then works as a remote control with a state line refreshed every 2 s.
// When the box goes away, one places sync brings back what the TV changed.
//
// Each opening holds its own state line element; the line being gone from
// the page is how the opening's timer learns that its box was closed (by
// Escape, a press outside or another pop-up), so a later box never keeps an
// earlier timer alive. The title and chapter come from the PC and are set as
// text.

import { call_background, call_command } from '../core/bridge.js';
import { after, cancel, every } from '../core/clock.js';
import { format_clock } from '../core/formatters.js';
import { state } from '../core/page_state.js';
import { open_pop } from '../core/pop.js';
import { is_object, text_of } from '../core/reply_shape.js';
import { error_text, toast } from '../core/toast.js';
import { pause_playing } from '../player/player.js';
import { progress_of, record_place } from '../player/progress.js';
import { sync_places } from './place_sharing.js';

const TV_POLL_MS = 2000;
const POLL_AFTER_PRESS_MS = 900;
const WAITING = 'Waiting for the TV - open TAVRO Books on it';

const BOX = `<h3>PLAYING ON THE TV</h3>
<p id="tvline">Starting on the TV...</p>
<div class="grid2"><button data-tv="prevch">|&lt; CHAPTER</button><button data-tv="nextch">CHAPTER &gt;|</button><button data-tv="back">&lt;&lt; BACK</button><button data-tv="fwd">FORWARD &gt;&gt;</button></div>
<div class="btns"><button class="big" data-tv="toggle">PLAY / PAUSE</button><button class="big alt" data-tvclose>CLOSE (TV keeps playing)</button></div>`;


// The state line for a TV reply (undefined: no reply).
export function tv_line_text(reply) {
  if (!is_object(reply) || reply.tv !== true) return WAITING;
  const st = is_object(reply.st) ? reply.st : {};
  const title = text_of(st.title);
  if (title === '') return 'TV is ready';
  let line = `${st.paused === true ? 'Paused' : 'Playing'}: ${title}`;
  const chapter = text_of(st.ch);
  if (chapter !== '') line += ` - ${chapter}`;
  if (typeof st.dur === 'number' && st.dur !== 0) line += `  (${format_clock(st.t)} of ${format_clock(st.dur)})`;
  return line;
}

// The error text of a failed "open" as the toast shows it.
export function open_failure_text(error) {
  const text = error_text(error);
  if (/404|no such/i.test(text)) return 'The PC needs the newer TAVRO KEL for PLAY ON TV';
  return text.replace(/^Error:\s*/, '');
}

function show_tv_line(line, reply) {
  if (!line.isConnected) return;
  line.textContent = tv_line_text(reply);
}

// A box that is gone asks the PC nothing more.
function poll_tv(line) {
  if (!line.isConnected) return;
  call_background('pc_tv_state').then(
    (reply) => show_tv_line(line, reply),
    () => show_tv_line(line, undefined),
  );
}

async function send_tv_command(line, cmd) {
  let reply;
  try {
    reply = await call_command('pc_tv', { cmd, id: '', p: null });
  } catch {
    toast("Couldn't reach the PC", true);
    return;
  }
  show_tv_line(line, reply);
  after(POLL_AFTER_PRESS_MS, () => poll_tv(line));
}

function open_remote(reply) {
  let line = null;
  let timer = null;
  open_pop(BOX, (clicked, close_box) => {
    const button = clicked.closest('[data-tv]');
    if (button) {
      send_tv_command(line, button.getAttribute('data-tv'));
    } else if (clicked.closest('[data-tvclose]')) {
      cancel(timer);
      close_box();
      sync_places();
    }
  });
  const wraps = document.querySelectorAll('.pop-wrap');
  line = wraps[wraps.length - 1].querySelector('#tvline');
  show_tv_line(line, reply);
  // Exactly one sync follows the box: at CLOSE (which stops this timer), or
  // at the first tick after the box went away some other way.
  timer = every(TV_POLL_MS, () => {
    if (line.isConnected) {
      poll_tv(line);
      return;
    }
    cancel(timer);
    sync_places();
  });
}

// PLAY ON TV for the player's book: the place is saved first, so that the PC
// gets the place of this moment.
export async function tv_remote() {
  const book = state.current_book;
  if (!book) return;
  record_place(true);
  let reply;
  try {
    reply = await call_command('pc_tv', { cmd: 'open', id: book.id, p: progress_of(book) ?? null });
  } catch (e) {
    toast(open_failure_text(e), true);
    return;
  }
  pause_playing();
  if (!is_object(reply) || reply.tv !== true) toast('Sent. Open TAVRO Books on the TV and it starts there.');
  open_remote(reply);
}
