// A fake of the shell's bridge (`window.__TAVRO__`) for page tests: it records
// every call and answers from a script.
//
//   bridge.calls                    [{cmd, args, at}] in the order they left (`at`: the
//                                   clock's since_load); event listens appear as
//                                   {cmd: 'plugin:event|listen', args: {event}}
//   bridge.names()                  the cmd of every call, in order
//   bridge.answer(cmd, answer)      how `cmd` answers from now on (see below)
//   bridge.emit(event, payload)     delivers a native event to the page's listeners
//   bridge.open(cmd)                the calls of `cmd` still waiting for `held()` answers,
//                                   each with resolve(value) and reject(text)
//   bridge.reset()                  forgets the recorded calls
//
// Answers: a plain value resolves with a copy of it (so the page can never
// change the script); `fail(text)` rejects with that text (commands reject with
// plain strings); `later(ms, answer)` gives `answer` after `ms` of the fake
// clock; `held()` waits until the test settles it; `sequence(a, b, ...)` gives
// one answer per call, the last one repeating; a function `(args, call)` gives
// the answer for each call. A command with no answer rejects as the shell does
// for an unknown command.
//
// The defaults are a fresh install: an empty library, no folders, no rescan
// running, and no PC joined.

const FAIL = Symbol('fail');
const LATER = Symbol('later');
const HELD = Symbol('held');
const SEQUENCE = Symbol('sequence');

export const fail = (text) => ({ [FAIL]: String(text) });
export const later = (ms, answer) => ({ [LATER]: [ms, answer] });
export const held = () => ({ [HELD]: true });
export const sequence = (...answers) => ({ [SEQUENCE]: answers });

export const DEFAULT_ANSWERS = {
  library: [],
  progress_all: {},
  roots: [],
  scan_state: { running: false, done: 0, total: 0, file: '', rev: 0, imported: 0, books: 0, error: '' },
  pc_state: {
    joined: false, pc: '', online: false, msg: '', auto: true, dl: '', dl_done: 0, dl_total: 0, queue: [], rev: 0, books: 0,
  },
  pc_auto: null,
  pc_forget: null,
  progress_set: null,
  set_dur: null,
  rescan: null,
  suggest_roots: [],
  cover: '',
  reveal: null,
  quit: null,
  'plugin:app|version': '0.1.36',
};

export class FakeBridge {
  constructor(clock, answers = {}, { file_server = true, automation = null } = {}) {
    this.automation = automation;
    this.clock = clock;
    this.script = { ...DEFAULT_ANSWERS, ...answers };
    this.calls = [];
    this.listeners = new Map();
    this.waiting = [];
    this.counts = new Map();
    this.file_base = file_server ? 'http://127.0.0.1:40961/0123456789abcdef0123456789abcdef/' : '';
  }

  names() {
    return this.calls.map((c) => c.cmd);
  }

  answer(cmd, answer) {
    this.script[cmd] = answer;
  }

  reset() {
    this.calls = [];
  }

  open(cmd) {
    return this.waiting.filter((w) => w.cmd === cmd && !w.done);
  }

  emit(event, payload = null) {
    for (const fn of [...(this.listeners.get(event) || [])]) fn({ event, payload });
  }

  // The object the page sees as window.__TAVRO__, made with the page's own
  // Promise so that nothing crosses realms unexpectedly.
  api(window) {
    this.window = window;
    const P = window.Promise;
    const facts = this.automation ? { automation: Object.freeze({ ...this.automation }) } : {};
    return Object.freeze({
      ...facts,
      invoke: (cmd, args) => {
        const call = { cmd: String(cmd), args: args === undefined ? {} : JSON.parse(JSON.stringify(args)), at: this.clock.since_load };
        this.calls.push(call);
        return new P((resolve, reject) => this.respond(call, resolve, reject));
      },
      listen: (event, fn) => {
        this.calls.push({ cmd: 'plugin:event|listen', args: { event: String(event) }, at: this.clock.since_load });
        if (!this.listeners.has(event)) this.listeners.set(event, []);
        this.listeners.get(event).push(fn);
        return P.resolve(() => {
          const list = this.listeners.get(event) || [];
          const i = list.indexOf(fn);
          if (i >= 0) list.splice(i, 1);
        });
      },
      convertFileSrc: (path) =>
        this.file_base ? this.file_base + String(path).split('/').map(encodeURIComponent).join('/') : '',
    });
  }

  // A reply as the engine hands it over: JSON, in the page's own realm.
  copy(value) {
    return value === undefined ? null : this.window.JSON.parse(JSON.stringify(value));
  }

  respond(call, resolve, reject) {
    if (!Object.hasOwn(this.script, call.cmd)) {
      reject(`Command ${call.cmd} not found`);
      return;
    }
    const n = (this.counts.get(call.cmd) || 0) + 1;
    this.counts.set(call.cmd, n);
    this.settle(this.script[call.cmd], call, n, resolve, reject);
  }

  settle(answer, call, n, resolve, reject) {
    if (typeof answer === 'function') {
      let made;
      try {
        made = answer(call.args, call);
      } catch (e) {
        reject(String((e && e.message) || e));
        return;
      }
      this.settle(made, call, n, resolve, reject);
    } else if (answer && typeof answer === 'object' && FAIL in answer) {
      reject(answer[FAIL]);
    } else if (answer && typeof answer === 'object' && LATER in answer) {
      const [ms, inner] = answer[LATER];
      this.clock.schedule(ms, () => this.settle(inner, call, n, resolve, reject));
    } else if (answer && typeof answer === 'object' && HELD in answer) {
      const entry = { cmd: call.cmd, args: call.args, done: false };
      entry.resolve = (value) => {
        entry.done = true;
        resolve(this.copy(value));
      };
      entry.reject = (text) => {
        entry.done = true;
        reject(String(text));
      };
      this.waiting.push(entry);
    } else if (answer && typeof answer === 'object' && SEQUENCE in answer) {
      const list = answer[SEQUENCE];
      this.settle(list[Math.min(n, list.length) - 1], call, n, resolve, reject);
    } else {
      resolve(this.copy(answer));
    }
  }
}
