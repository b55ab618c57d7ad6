// The page with the real library, player and book panel, and a small library
// for the panel's tests.
//
//   const page = await open_panel({books, progress, storage, width, joined});
//   page.m             the page's modules
//   page.sent(cmd)     the args of every call of `cmd`, in order
//   page.book(id)      the page's record of a book
//   page.ids()         the ids inside the panel, in document order
//   page.tv            the books PLAY ON TV was pressed for (`joined` true only)

import { make_book } from './books.js';
import { open_page } from './page.js';

// Two files of 300 s; three user chapters, the third in the second file.
export function road_book(over = {}) {
  return make_book('road', {
    title: 'Lantern Road', author: 'Ann Vale', series: 'Lantern', order: '1', dur: 600,
    files: [
      { path: '/lib/road/1.mp3', rel: 'Disc 1.mp3', dur: 300, size: 1, start: 0 },
      { path: '/lib/road/2.mp3', rel: 'Disc 2.mp3', dur: 300, size: 1, start: 300 },
    ],
    chapters: [
      { t: 0, title: 'Opening', file: 0, auto: false },
      { t: 100, title: 'The Gate', file: 0, auto: false },
      { t: 400, title: 'The Sea', file: 1, auto: false },
    ],
    ...over,
  });
}

export function place_at(book, seconds, extra = {}) {
  const files = book.files;
  let i = 0;
  for (let k = 0; k < files.length; k++) if (files[k].start <= seconds) i = k;
  return { rel: files[i].rel, t: seconds - files[i].start, speed: 1, fin: false, at: 1000, marks: [], src: '', ...extra };
}

export async function open_panel({ books = [road_book()], progress = {}, roots = ['/lib'], joined = false, answers = {}, ...options } = {}) {
  const tv = [];
  const page = await open_page({
    ...options,
    answers: { library: books, progress_all: progress, roots, ...answers },
    parts: (m) => ({
      library: m.library_part,
      player: m.player_part,
      panel: m.panel_part,
      pc: joined ? { joined: () => true, play_on_tv: (book) => tv.push(book.id) } : {},
    }),
  });
  page.m = page.modules;
  page.tv = tv;
  page.sent = (cmd) => page.bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  page.book = (id) => page.m.state.books_by_id.get(id);
  page.ids = () => [...page.document.querySelectorAll('#side [id]')].map((el) => el.id);
  page.text = (selector) => {
    const el = page.$(selector);
    return el ? el.textContent : null;
  };
  return page;
}
