// The idea form: a box of its own (not a pop-up) that posts a short text to
// the maker's website, and keeps what was typed as a draft until a sending
// succeeds, so nothing is lost when the box closes or the sending fails.
//
// The website must answer with an Access-Control-Allow-Origin header that
// lets this page's origin read the reply: without it the engine reports a
// network failure even though the text arrived, and the person sends again.

import { app_version } from '../core/app_version.js';
import { automation_fact } from '../core/bridge.js';
import { after, cancel } from '../core/clock.js';
import { html } from '../core/escape_html.js';
import { remove_local } from '../core/storage.js';
import { read_setting, write_setting } from '../core/ui_settings.js';

export const IDEA_ENDPOINT = 'https://tavro.invalid/api/idea.php';
const ABORT_MS = 15000;
const CLOSE_AFTER_SENT_MS = 1600;
const FOCUS_AFTER_MS = 30;
const MIN_CHARACTERS = 3;
const KEPT = ' Your text is kept - try again later.';

const IDEA_CSS = `
.idea-wrap{position:fixed;inset:0;background:rgba(0,0,0,.6);display:flex;align-items:center;justify-content:center;z-index:2147483000;font:14px/1.4 "Segoe UI","Noto Sans",system-ui,sans-serif}
.idea-box{box-sizing:border-box;width:460px;max-width:calc(100vw - 32px);background:#16161a;color:#eee;border:1px solid #444;border-radius:12px;padding:16px 18px;box-shadow:0 12px 40px rgba(0,0,0,.5)}
.idea-box h3{margin:0 0 4px;font-size:17px;letter-spacing:.5px}
.idea-box p{margin:0 0 10px;font-size:12.5px;color:#aaa}
.idea-box textarea,.idea-box input{box-sizing:border-box;display:block;width:100%;background:#0c0c0f;color:#eee;border:1px solid #444;border-radius:8px;padding:8px 10px;font:inherit}
.idea-box textarea{height:130px;resize:vertical}
.idea-box input{margin-top:8px}
.idea-box textarea:focus,.idea-box input:focus{outline:none;border-color:#8ab4ff}
.idea-row{display:flex;justify-content:flex-end;align-items:center;gap:8px;margin-top:12px}
.idea-msg{flex:1;font-size:12.5px;color:#aaa}
.idea-msg.bad{color:#ff8a7a}
.idea-msg.ok{color:#7be08f}
.idea-row button{font:700 12px "Segoe UI","Noto Sans",system-ui,sans-serif;letter-spacing:1px;border-radius:16px;border:1px solid #666;background:none;color:#eee;padding:7px 14px;cursor:pointer}
.idea-row button.go{background:#2f6fd0;border-color:#2f6fd0;color:#fff}
.idea-row button:disabled{opacity:.5;cursor:default}
`;

// The operating system named by the user agent. Android comes first, since
// its agent also names Linux.
export function os_name(agent = globalThis.navigator ? navigator.userAgent : '') {
  const ua = String(agent).toLowerCase();
  for (const [word, name] of [['android', 'Android'], ['mac', 'Mac'], ['windows', 'Windows'], ['linux', 'Linux']]) {
    if (ua.includes(word)) return name;
  }
  return 'other';
}

// The built-in address; in automation mode the one the test hands the page.
export function idea_endpoint() {
  return automation_fact('ideaEndpoint') || IDEA_ENDPOINT;
}

// The draft as typed; both fields empty is no draft at all.
function store_draft(text, from) {
  if (text === '' && from === '') remove_local('idea.draft');
  else write_setting('idea.draft', { text, from });
}

function add_style() {
  if (document.getElementById('idea-css')) return;
  const style = document.createElement('style');
  style.id = 'idea-css';
  style.textContent = IDEA_CSS;
  document.head.appendChild(style);
}

// The close function of each open form, which keeps its draft; a form not
// made here is simply removed.
const closers = new WeakMap();

function close_open_forms() {
  for (const wrap of document.querySelectorAll('.idea-wrap')) {
    const close = closers.get(wrap);
    if (close) close();
    else wrap.remove();
  }
}

// The reply's reason, or the status when it gives none.
function refusal(status, reply) {
  const error = reply.error;
  if (error != null && error !== '') return String(error);
  return `the website said no (${status})`;
}

async function post_idea(message) {
  const abort = new AbortController();
  const timer = after(ABORT_MS, () => abort.abort());
  try {
    const answer = await fetch(idea_endpoint(), {
      method: 'POST',
      headers: { 'Content-Type': 'text/plain' },
      body: JSON.stringify(message),
      signal: abort.signal,
    });
    const body = await answer.text();
    let reply;
    try {
      reply = JSON.parse(body);
    } catch {
      reply = {};
    }
    if (reply === null || typeof reply !== 'object') reply = {};
    if (answer.ok && reply.ok === true) return { sent: true };
    return { sent: false, why: refusal(answer.status, reply) };
  } catch {
    return { sent: false, why: "Couldn't reach the website - no internet?" };
  } finally {
    cancel(timer);
  }
}

function build_form(app) {
  const wrap = document.createElement('div');
  wrap.className = 'idea-wrap';
  wrap.innerHTML = String(html`<div class="idea-box" role="dialog"><h3>SEND AN IDEA</h3><p>An idea, a wish, or something that doesn't work right in ${app}? Write it here and it goes straight to the maker.
Only what you type is sent (with the app's name and version).</p><textarea maxlength="2000" placeholder="Your idea..."></textarea><input maxlength="120" placeholder="Your name or email - only if you'd like an answer (optional)"><div class="idea-row"><span class="idea-msg"></span><button class="no">CANCEL</button><button class="go">SEND</button></div></div>`);
  return wrap;
}

export async function open_idea_form(app_name, version = '') {
  const app = String(app_name ?? '');
  let ver = String(version ?? '');
  if (!ver) {
    try {
      ver = String(await app_version());
    } catch {
      ver = '';
    }
  }
  // Also after the wait above, so that two quick openings leave one box.
  close_open_forms();
  add_style();
  const draft = read_setting('idea.draft');
  const wrap = build_form(app);
  const idea = wrap.querySelector('textarea');
  const from = wrap.querySelector('input');
  const msg = wrap.querySelector('.idea-msg');
  const go = wrap.querySelector('.go');
  idea.value = draft.text;
  from.value = draft.from;

  let closed = false;
  const close = () => {
    if (closed) return;
    closed = true;
    store_draft(idea.value, from.value);
    wrap.remove();
  };
  closers.set(wrap, close);
  const say = (kind, text) => {
    msg.className = kind ? `idea-msg ${kind}` : 'idea-msg';
    msg.textContent = text;
  };

  const send = async () => {
    const text = idea.value.trim();
    if ([...text].length < MIN_CHARACTERS) {
      say('bad', 'Write a few words first');
      idea.focus();
      return;
    }
    go.disabled = true;
    say('', 'Sending...');
    const outcome = await post_idea({ app, ver, os: os_name(), text, from: from.value.trim() });
    if (outcome.sent) {
      // Also when the box was closed meanwhile: the text has arrived.
      remove_local('idea.draft');
      idea.value = '';
      from.value = '';
      say('ok', 'Sent - thank you!');
      after(CLOSE_AFTER_SENT_MS, close);
    } else {
      go.disabled = false;
      say('bad', outcome.why + KEPT);
    }
  };

  for (const field of [idea, from]) field.addEventListener('input', () => store_draft(idea.value, from.value));
  for (const type of ['keydown', 'keyup']) {
    wrap.addEventListener(type, (e) => {
      e.stopPropagation();
      if (type === 'keydown' && e.key === 'Escape') close();
    });
  }
  wrap.addEventListener('mousedown', (e) => {
    if (e.target === wrap) close();
  });
  wrap.querySelector('.no').addEventListener('click', close);
  go.addEventListener('click', send);

  document.body.appendChild(wrap);
  after(FOCUS_AFTER_MS, () => idea.focus());
}
