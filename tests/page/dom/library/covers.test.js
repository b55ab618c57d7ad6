// Covers: at most four `cover` commands at once, one per book between two
// reloads wherever it is drawn, a failed start that still frees its slot, the
// fade-in, and the placeholder's colour and text.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { make_book, open_library } from '../../harness/books.js';
import { fail, held } from '../../harness/fake_bridge.js';
import { HOSTILE, expect_no_injection, expect_shows, hostile_book } from '../../harness/injection.js';

const cover_calls = (page) => page.bridge.calls.filter((c) => c.cmd === 'cover').map((c) => c.args.id);
const ten_books = () => Array.from({ length: 10 }, (_, i) => make_book(`b${i}`));

// A page whose library arrives with one reload of its own, after the start
// (whose first scan poll reloads once more) has settled with no books.
async function library_of(books, answers = {}) {
  const page = await open_library({ books: [], answers });
  page.bridge.answer('library', books);
  page.bridge.reset();
  await page.modules.library_part.reload_library();
  await page.settle();
  return page;
}

test('ten cards: four requests at once, and each end starts the next waiting one', async () => {
  const page = await library_of(ten_books(), { cover: held() });
  assert.deepEqual(cover_calls(page), ['/lib/b0', '/lib/b1', '/lib/b2', '/lib/b3']);
  const open = page.bridge.open('cover');
  open[0].resolve('');
  await page.settle();
  assert.deepEqual(cover_calls(page).slice(4), ['/lib/b4'], 'the fifth starts when the first ends');
  open[2].reject('no picture');
  open[3].resolve('/lib/b3/cover.jpg');
  await page.settle();
  assert.deepEqual(cover_calls(page).slice(4), ['/lib/b4', '/lib/b5', '/lib/b6'], 'first in, first out');
  assert.equal(page.bridge.open('cover').length, 4);
});

test('a start that fails in any way gives its slot back', async () => {
  const books = Array.from({ length: 6 }, (_, i) => make_book(`b${i}`));
  const page = await library_of(books, {
    cover: (args) => {
      if (args.id === '/lib/b0') throw new Error('boom');
      if (args.id === '/lib/b1') return fail('refused');
      if (args.id === '/lib/b2') return 42;
      if (args.id === '/lib/b3') return '';
      return held();
    },
  });
  assert.deepEqual(cover_calls(page), books.map((b) => b.id));
  assert.equal(page.bridge.open('cover').length, 2);
  assert.deepEqual(page.errors, []);
});

test('the shell\'s conversion or call throwing does not stall the queue', async () => {
  const books = Array.from({ length: 6 }, (_, i) => make_book(`b${i}`));
  const page = await open_library({ books: [], answers: { cover: '/some/cover.jpg' } });
  const { window } = page;
  const real = window.__TAVRO__;
  let calls = 0;
  window.__TAVRO__ = {
    invoke: (cmd, args) => {
      if (cmd !== 'cover') return real.invoke(cmd, args);
      calls += 1;
      if (calls === 1) throw new Error('invoke broke');
      return real.invoke(cmd, args);
    },
    listen: real.listen,
    convertFileSrc: () => {
      throw new Error('no file server');
    },
  };
  const { state, load_cover } = page.modules;
  for (const b of books) state.books_by_id.set(b.id, b);
  const urls = await Promise.all(books.map((b) => load_cover(b)));
  assert.deepEqual(urls, ['', '', '', '', '', '']);
  assert.equal(calls, 6);
});

test('one request per book: card, panel, mini bar and artwork share it', async () => {
  const book = make_book('one');
  const page = await library_of([book], { cover: held() });
  const { state, cover_markup, attach_covers, load_cover } = page.modules;
  const panel = page.$('#side');
  panel.innerHTML = `<div class="cover">${cover_markup(book)}</div>`;
  attach_covers(panel);
  const mini = page.$('#mini');
  mini.innerHTML = String(cover_markup(book));
  attach_covers(mini);
  const artwork = load_cover(state.books_by_id.get(book.id));
  attach_covers();
  assert.deepEqual(cover_calls(page), [book.id]);
  page.bridge.open('cover')[0].resolve('/lib/one/cover.jpg');
  await page.settle();
  const url = await artwork;
  assert.equal(url, page.modules.file_url('/lib/one/cover.jpg'));
  assert.ok(url.startsWith('http://127.0.0.1:'), url);
  const images = page.$$('img[data-cover]');
  assert.equal(images.length, 3);
  assert.deepEqual(images.map((i) => i.getAttribute('src')), [url, url, url]);
  assert.equal(await load_cover(book), url, 'asked again: from the cache');
  assert.deepEqual(cover_calls(page), [book.id]);
});

test('fade-in: the picture shows when loaded and the placeholder goes; no cover keeps the placeholder', async () => {
  const pic = make_book('pic');
  const none = make_book('none');
  const broken = make_book('broken');
  const page = await library_of([pic, none, broken], {
    cover: (args) => (args.id === pic.id ? '/lib/pic/cover.jpg' : args.id === none.id ? '' : fail('unreadable')),
  });
  const cv = (id) => page.$(`.card[data-id="${id}"] .cv`);
  const image = cv(pic.id).querySelector('img');
  assert.equal(image.style.opacity, '0');
  assert.ok(cv(pic.id).querySelector('.ph'), 'until the picture has loaded');
  image.dispatchEvent(new page.window.Event('load'));
  assert.equal(image.style.opacity, '1');
  assert.equal(cv(pic.id).querySelector('.ph'), null);
  for (const id of [none.id, broken.id]) {
    assert.ok(cv(id).querySelector('.ph'), id);
    assert.equal(cv(id).querySelector('img').hasAttribute('src'), false, id);
  }

  // Asked again before a reload: no command; after a reload: asked again.
  const { library_part, state, load_cover } = page.modules;
  library_part.render_library();
  await page.settle();
  assert.deepEqual(cover_calls(page), [pic.id, none.id, broken.id]);
  assert.equal(await load_cover(state.books_by_id.get(none.id)), '');
  await library_part.reload_library();
  await page.settle();
  assert.deepEqual(cover_calls(page), [pic.id, none.id, broken.id, pic.id, none.id, broken.id]);
});

test('an image without its book in the library keeps its placeholder and asks nothing', async () => {
  const page = await open_library({ books: [] });
  const { cover_markup, attach_covers } = page.modules;
  page.$('#mini').innerHTML = String(cover_markup(make_book('gone')));
  attach_covers(page.$('#mini'));
  await page.settle();
  assert.deepEqual(cover_calls(page), []);
  assert.ok(page.$('#mini .ph'));
});

test('placeholders: hue from the title, its first 60 units, text escaped', async () => {
  const page = await open_library({ books: [] });
  const { cover_markup } = page.modules;
  const placeholder = (title) => {
    const box = page.document.createElement('div');
    box.innerHTML = String(cover_markup(make_book('x', { title })));
    return box.querySelector('.ph');
  };
  const rows = [
    ['', 0, 40, ''],
    ['A', 65, 105, 'A'],
    ['Ab', 313, 353, 'Ab'],
    ['\u{1F989}', 0xd83e % 360, (0xd83e % 360 + 40) % 360, '\u{1F989}'],
  ];
  for (const [title, hue, second, shown] of rows) {
    const ph = placeholder(title);
    assert.equal(ph.getAttribute('style'),
      `background:linear-gradient(150deg,hsl(${hue} 45% 32%),hsl(${second} 50% 16%))`, JSON.stringify(title));
    assert.equal(ph.textContent, shown);
  }
  const long = 'x'.repeat(59) + 'yz and more';
  assert.equal(placeholder(long).textContent, 'x'.repeat(59) + 'y');
  const astral_at_cut = 'x'.repeat(59) + '\u{1F989}tail';
  assert.equal(placeholder(astral_at_cut).textContent, 'x'.repeat(59), 'a character is never cut in two');
  const html_title = 'Tom & Jerry <b>';
  expect_shows(placeholder(html_title), html_title);

  const bad = hostile_book();
  page.$('#mini').innerHTML = String(cover_markup(bad));
  assert.equal(page.$('#mini img').getAttribute('data-cover'), HOSTILE.id);
  assert.equal(page.$('#mini img').getAttribute('alt'), '');
  assert.equal(page.$('#mini img').getAttribute('style'),
    'opacity:0;position:absolute;inset:0;width:100%;height:100%;object-fit:cover;transition:opacity .2s');
  expect_no_injection(page);
});
