// The page's only way to the native side and the shell: the bridge object that
// the shell defines before any page script runs (`window.__TAVRO__`: invoke,
// listen, convertFileSrc, and in automation mode `automation`, the facts a
// test hands the page). Commands reject with plain error texts.
//
// `call_command` is for what a person started: the button feedback may tie it
// to the control whose handler sent it. `call_background` is for polls, cover
// requests and timed saves, which never belong to a press.

import { track_command } from './button_feedback.js';

function shell() {
  return globalThis.window ? window.__TAVRO__ : undefined;
}

// Runs `use` on the bridge. A missing bridge or a call that throws becomes a
// rejection with a plain text, as the shell's own failures are.
function with_shell(use) {
  try {
    const bridge = shell();
    if (!bridge) return Promise.reject('the page is not running inside TAVRO Books');
    return Promise.resolve(use(bridge));
  } catch (e) {
    return Promise.reject(e && e.message ? e.message : String(e));
  }
}

const invoke = (name, args) => with_shell((bridge) => bridge.invoke(name, args));

export function call_command(name, args) {
  return track_command(name, invoke(name, args));
}

export function call_background(name, args) {
  return invoke(name, args);
}

// Registers `handler` for a native event; resolves once the shell took it.
export function listen(event, handler) {
  return with_shell((bridge) => bridge.listen(event, handler));
}

// The shell's URL for a local file; "" when the file server did not start.
export function convert_file_src(path) {
  try {
    const bridge = shell();
    return bridge ? String(bridge.convertFileSrc(path) || '') : '';
  } catch {
    return '';
  }
}

// A fact the shell hands the page in automation mode only (a test's loopback
// address); "" in a person's run.
export function automation_fact(name) {
  try {
    const facts = shell() && shell().automation;
    const value = facts ? facts[name] : undefined;
    return typeof value === 'string' ? value : '';
  } catch {
    return '';
  }
}
