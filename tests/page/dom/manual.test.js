// The user manual as it is embedded: its contents column against its
// sections, its own script (the contents highlight and the picture viewer),
// and its pictures (each there, at its size, as an 8-bit RGB PNG).

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const { JSDOM } = require('jsdom');

const MANUAL = new URL('../../../dist/manual/', import.meta.url);
const HTML = readFileSync(new URL('index.html', MANUAL), 'utf8');

const SECTIONS = [
  ['start', 'Quick start'], ['library', 'The library'], ['player', 'The player'], ['other', 'Looking at another book'],
  ['series', 'Series & authors'], ['speed', 'Speed'], ['sleep', 'Sleep timer'], ['bookmarks', 'Bookmarks'],
  ['sabp', 'Coming from Smart AudioBook Player'], ['found', 'How books are found'], ['settings', 'Settings'],
  ['keys', 'Keys'], ['narrow', 'Narrow window'], ['updates', 'Updates'], ['trouble', 'Troubleshooting'],
];

const PICTURES = [
  ['welcome.png', 1100, 700, 'pop', 'The first start'],
  ['library.png', 1400, 860, '', 'The library, with the playing book on the right'],
  ['player.png', 400, 860, 'side', "The book that's playing"],
  ['book.png', 400, 860, 'side', 'Another book while one is playing'],
  ['series.png', 1000, 520, '', 'SERIES'],
  ['series_open.png', 1000, 460, '', 'One series opened'],
  ['speed.png', 440, 315, 'pop', 'Speed'],
  ['sleep.png', 440, 229, 'pop', 'Sleep timer'],
  ['bookmark.png', 440, 184, 'pop', 'Adding a bookmark'],
  ['bookmarks.png', 400, 440, 'side', 'BOOKMARKS'],
  ['settings.png', 440, 688, 'pop', 'Settings'],
  ['narrow.png', 420, 860, 'phone', 'A narrow window'],
  ['narrow_player.png', 420, 860, 'phone', 'The full player'],
];

// The manual with its script run after each heading was given a top offset
// (jsdom lays nothing out): 1000 px apart, the first at 300.
function open_manual() {
  const dom = new JSDOM(HTML, { url: 'tavro://localhost/manual/index.html', runScripts: 'outside-only', pretendToBeVisual: true });
  const { window } = dom;
  const tops = new Map(SECTIONS.map(([id], i) => [id, 300 + i * 1000]));
  Object.defineProperty(window.HTMLElement.prototype, 'offsetTop', {
    configurable: true,
    get() { return tops.get(this.id) ?? 0; },
  });
  window.scrollY = 0;
  const scripts = [...window.document.querySelectorAll('script')];
  assert.equal(scripts.length, 1, 'one inline script');
  assert.equal(scripts[0].src, '');
  window.eval(scripts[0].textContent);
  const marked = () => [...window.document.querySelectorAll('#toc a.on')].map((a) => a.textContent);
  const scroll_to = (y) => {
    window.scrollY = y;
    window.dispatchEvent(new window.Event('scroll'));
  };
  return { window, document: window.document, marked, scroll_to };
}

test('the document: title, contents column, sections and figures in order', () => {
  const { document } = open_manual();
  assert.equal(document.title, 'TAVRO Books - User Manual');
  assert.equal(document.documentElement.lang, 'en');
  assert.deepEqual([...document.body.children].map((el) => el.tagName.toLowerCase() + (el.id ? '#' + el.id : '')),
    ['nav#toc', 'main', 'a', 'div#zoom', 'script']);
  assert.deepEqual([document.querySelector('#toc .brand').textContent, document.querySelector('#toc .sub').textContent],
    ['TAVRO BOOKS', 'USER MANUAL']);
  assert.deepEqual([...document.querySelectorAll('#toc a')].map((a) => [a.getAttribute('href'), a.textContent]),
    SECTIONS.map(([id, head]) => ['#' + id, head]));
  assert.deepEqual([...document.querySelectorAll('main h2')].map((h) => [h.id, h.textContent]), SECTIONS);
  assert.equal(document.querySelector('main h1#top').textContent, 'TAVRO BOOKS');
  assert.deepEqual([document.querySelector('a.top').textContent, document.querySelector('a.top').getAttribute('href')], ['\u2191 top', '#top']);
  assert.deepEqual([...document.querySelectorAll('figure')].map((f) => {
    const img = f.querySelector('img');
    return [img.getAttribute('src'), f.className, img.alt, f.querySelector('figcaption').textContent];
  }), PICTURES.map(([file, , , kind, caption]) => ['img/' + file, kind, caption, caption]));
  assert.equal(document.querySelector('main > p:last-child').textContent, 'Pictures show invented example books.');
  assert.equal(document.querySelectorAll('#library + figure + .legend li').length, 8);
  assert.equal(document.querySelectorAll('#player + .pair .legend li').length, 16);
  assert.equal(document.querySelectorAll('#other + .pair .legend li').length, 4);
});

test('the Linux wording', () => {
  const { document } = open_manual();
  const text = document.body.textContent;
  for (const word of ['USE ~/Audiobooks', '~/Audiobooks/Corin Vasselby/', "desktop's media controls", 'in the file manager',
    '~/.local/share/com.tavro.books']) {
    assert.ok(text.includes(word), word);
  }
  for (const word of ['D:\\', 'Explorer', 'APPDATA', 'volume pop-up', 'Windows']) assert.ok(!text.includes(word), word);
});

test('contents highlight: the first link at the top, then the last heading within 120 px of the top', () => {
  const { marked, scroll_to } = open_manual();
  assert.deepEqual(marked(), ['Quick start']);
  const rows = [
    [179, 'Quick start'],       // the first heading (300) is still below the line
    [180, 'Quick start'],       // at the line
    [1179, 'Quick start'],
    [1180, 'The library'],      // 1300 reaches the line at 1180
    [5200, 'Speed'],
    [6200, 'Sleep timer'],
    [99999, 'Troubleshooting'],
    [0, 'Quick start'],
  ];
  for (const [y, link] of rows) {
    scroll_to(y);
    assert.deepEqual(marked(), [link], `at ${y}`);
  }
});

test('picture viewer: a click on a picture shows it; a click or Escape hides it', () => {
  const { window, document } = open_manual();
  const zoom = document.getElementById('zoom');
  assert.equal(zoom.style.display, '');
  for (const close of ['click', 'Escape']) {
    const img = document.querySelector('img[src="img/speed.png"]');
    img.dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
    assert.equal(zoom.style.display, 'flex', close);
    assert.equal(zoom.querySelector('img').src, 'tavro://localhost/manual/img/speed.png', close);
    if (close === 'click') zoom.dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
    else document.body.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    assert.equal(zoom.style.display, 'none', close);
  }
  // A click on the page elsewhere shows nothing.
  document.querySelector('main p').dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
  assert.equal(zoom.style.display, 'none');
});

// Width, height, bit depth and colour type from a PNG's IHDR chunk.
function png_header(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'PNG signature');
  assert.equal(bytes.toString('latin1', 12, 16), 'IHDR');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), depth: bytes[24], colour: bytes[25] };
}

test('the pictures: each there, at its size, 8-bit RGB', () => {
  for (const [file, width, height] of PICTURES) {
    const bytes = readFileSync(fileURLToPath(new URL('img/' + file, MANUAL)));
    assert.deepEqual(png_header(bytes), { width, height, depth: 8, colour: 2 }, file);
  }
});

test('the Speed section says what the player does: CONTINUE shows plain book time', () => {
  const { document } = open_manual();
  const section = [];
  for (let el = document.getElementById('speed').nextElementSibling; el && el.tagName !== 'H2'; el = el.nextElementSibling) {
    section.push(el.textContent);
  }
  const text = section.join(' ').replace(/\s+/g, ' ');
  assert.ok(text.includes('The time left in the player is worked out at that speed'), text);
  assert.ok(text.includes("the time left on CONTINUE is the book's own time, as at 1x"), text);
  assert.ok(!/CONTINUE\)? is worked out at/.test(text), text);
});
