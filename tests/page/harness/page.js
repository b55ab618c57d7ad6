// The page in jsdom, for DOM tests. Each `open_page` is a fresh page: a new
// window holding the real index.html, with the fake bridge, the fake clock and
// the fake audio element installed before the page script runs.
//
//   const page = await open_page({
//     entry: 'test',        // 'test' (default): the real start-up with test parts and
//                           //   page.modules; 'main': the page script exactly as shipped;
//                           //   or a path to another entry module
//     parts: (modules) => ({player: {has_book: () => true}}),   // 'test' entry only
//     answers: {library: [...], cover: fail('no')},             // see fake_bridge.js
//     storage: {'books.vol': '0.5'},  // raw stored texts, before the script runs;
//                           //   null: storage switched off (reading it throws)
//     language: 'C',        // navigator.language; 'C' as the engine reports under LANG=C
//     width: 1180, height: 780,
//     file_server: true,    // false: convertFileSrc gives ""
//     bridge: true,         // false: no window.__TAVRO__ at all
//     automation: {ideaEndpoint: '...'},  // the facts the shell hands the page in
//                           //   automation mode (none by default)
//     setup: (window) => {},  // runs after the fakes, before the page script
//   });
//   page.window, page.document, page.$(selector), page.$$(selector)
//   page.bridge (fake_bridge.js), page.clock (fake_clock.js), page.audio (the last
//   fake audio element made), page.modules (the 'test' entry's page modules)
//   page.errors       what the page threw or logged as an error
//   page.toast()      [text, warning] of the toast on show, or null
//   page.dialogs      every alert or confirm the page called (it must call none)
//   await page.settle()                 let promise jobs run
//   await page.advance(ms)              step the clock
//   await page.press(el | selector)     a pointer press: pointerdown, mousedown, focus, click
//   await page.activate(el | selector)  a keyboard activation: click only
//   await page.key(key, {target, shiftKey, ctrlKey, metaKey})  keydown at the
//                                       focused element; gives the event
//   await page.type(input, text)        sets the value and fires input
//   await page.resize(width)            sets the window width and fires resize
//   page.close()

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

import { TEST_ENTRY, WEB, app_module_bundle, bundle } from './bundle.js';
import { FakeBridge } from './fake_bridge.js';
import { install_fake_audio } from './fake_audio.js';
import { FakeClock, settle } from './fake_clock.js';

const require = createRequire(import.meta.url);

// Debian's node-jsdom lives in /usr/share/nodejs with its dependencies, which
// Debian's node searches by itself; another node needs NODE_PATH to say so
// (CTest sets it).
function load_jsdom() {
  try {
    return require('jsdom');
  } catch (e) {
    throw new Error(`jsdom not found (apt install node-jsdom; NODE_PATH=/usr/share/nodejs): ${e.message}`);
  }
}

const { JSDOM, VirtualConsole } = load_jsdom();
const INDEX_HTML = readFileSync(fileURLToPath(new URL('../../../dist/index.html', import.meta.url)), 'utf8');

function entry_path(entry) {
  if (entry === 'test') return TEST_ENTRY;
  if (entry === 'main') return WEB + 'main.js';
  return entry;
}

// A value from the page's realm as plain data, so deepEqual compares
// contents and not the realm its objects were made in.
export const plain = (value) => JSON.parse(JSON.stringify(value));

export async function open_page({
  entry = 'test',
  parts,
  answers = {},
  storage = {},
  language = 'C',
  width = 1180,
  height = 780,
  file_server = true,
  bridge: with_bridge = true,
  automation = null,
  setup,
} = {}) {
  const errors = [];
  const virtual_console = new VirtualConsole();
  virtual_console.on('jsdomError', (e) => errors.push(e));
  virtual_console.on('error', (...args) => errors.push(args));
  // The script and style tags of index.html are not loaded: the harness runs
  // the bundle itself, after installing the fakes.
  const dom = new JSDOM(INDEX_HTML, {
    url: 'http://localhost/index.html',
    runScripts: 'outside-only',
    pretendToBeVisual: true,
    virtualConsole: virtual_console,
  });
  const window = dom.window;

  const clock = new FakeClock();
  clock.install(window);
  const bridge = new FakeBridge(clock, answers, { file_server, automation });
  if (with_bridge) window.__TAVRO__ = bridge.api(window);
  const made_audio = install_fake_audio(window);
  const dialogs = [];
  window.alert = (text) => dialogs.push(['alert', String(text)]);
  window.confirm = (text) => {
    dialogs.push(['confirm', String(text)]);
    return false;
  };
  Object.defineProperty(window.navigator, 'language', { get: () => language, configurable: true });
  Object.defineProperty(window.navigator, 'languages', { get: () => [language], configurable: true });
  Object.defineProperty(window, 'innerWidth', { value: width, writable: true, configurable: true });
  Object.defineProperty(window, 'innerHeight', { value: height, writable: true, configurable: true });
  if (storage === null) {
    Object.defineProperty(window, 'localStorage', {
      get() {
        throw new window.DOMException('The operation is insecure.', 'SecurityError');
      },
    });
  } else {
    for (const [key, text] of Object.entries(storage)) window.localStorage.setItem(key, text);
  }
  window.__load_app_module = () => {
    if (!window.__tavro_app_module) window.eval(app_module_bundle());
    return window.Promise.resolve(window.__tavro_app_module);
  };
  if (parts) window.__test_parts = parts;
  if (setup) setup(window);

  try {
    window.eval(bundle(entry_path(entry)));
  } catch (e) {
    errors.push(e);
  }
  await settle();

  const page = {
    window,
    document: window.document,
    bridge,
    clock,
    dialogs,
    get errors() {
      return [...errors, ...clock.errors];
    },
    get audio() {
      return made_audio[made_audio.length - 1];
    },
    get modules() {
      return window.__page_modules;
    },
    toast() {
      const line = window.document.getElementById('toast');
      return line && line.classList.contains('on') ? [line.textContent, line.classList.contains('warn')] : null;
    },
    $: (selector) => window.document.querySelector(selector),
    $$: (selector) => [...window.document.querySelectorAll(selector)],
    settle,
    advance: (ms) => clock.advance(ms),
    element(target) {
      const el = typeof target === 'string' ? window.document.querySelector(target) : target;
      if (!el) throw new Error(`no element ${target}`);
      return el;
    },
    async press(target) {
      const el = page.element(target);
      const mouse = (type) => new window.MouseEvent(type, { bubbles: true, cancelable: true, button: 0 });
      el.dispatchEvent(mouse('pointerdown'));
      el.dispatchEvent(mouse('mousedown'));
      if (typeof el.focus === 'function') el.focus();
      el.dispatchEvent(mouse('mouseup'));
      el.dispatchEvent(mouse('click'));
      await settle();
    },
    async activate(target) {
      const el = page.element(target);
      el.dispatchEvent(new window.MouseEvent('click', { bubbles: true, cancelable: true, detail: 0 }));
      await settle();
    },
    async key(key, { target, shiftKey = false, ctrlKey = false, metaKey = false } = {}) {
      const at = target ? page.element(target) : window.document.activeElement || window.document.body;
      const event = new window.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, shiftKey, ctrlKey, metaKey });
      at.dispatchEvent(event);
      await settle();
      return event;
    },
    async type(target, text) {
      const el = page.element(target);
      el.focus();
      el.value = text;
      el.dispatchEvent(new window.Event('input', { bubbles: true }));
      await settle();
    },
    async resize(new_width) {
      window.innerWidth = new_width;
      window.dispatchEvent(new window.Event('resize'));
      await settle();
    },
    close() {
      window.close();
    },
  };
  return page;
}
