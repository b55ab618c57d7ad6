// The page with the real player, for player tests, and a small library to
// play. A stand-in library part loads `library` and `progress_all` as the
// library piece does and hands the places to the player's reload merge.
//
//   const page = await open_player({books, progress, storage, setup, parts});
//                      `parts(m)`: more groups for the page (the PC piece)
//   page.m             the page's modules (player, progress, tick, ...)
//   page.sent(cmd)     the args of every call of `cmd`, in order
//   page.book(id)      the page's record of a book

import { open_page } from './page.js';

// Two files of 100 s; chapters at 0, 50 (no title) and 120 (in the 2nd file).
export function two_file_book(over = {}) {
  return {
    id: 'a', title: 'Lantern Road', author: 'Ann Vale', series: 'Lantern', order: '1', dur: 200,
    files: [
      { path: '/lib/a/1.mp3', rel: 'Disc 1.mp3', start: 0, dur: 100 },
      { path: '/lib/a/2.mp3', rel: 'Disc 2.mp3', start: 100, dur: 100 },
    ],
    chapters: [
      { t: 0, title: 'One', auto: false, file: 0 },
      { t: 50, title: '', auto: false, file: 0 },
      { t: 120, title: 'Three', auto: false, file: 1 },
    ],
    ...over,
  };
}

export function one_file_book(id, over = {}) {
  return {
    id, title: `Book ${id}`, author: '', series: '', order: '', dur: 60,
    files: [{ path: `/lib/${id}/${id}.m4b`, rel: `${id}.m4b`, start: 0, dur: 60 }],
    chapters: [],
    ...over,
  };
}

export async function open_player({
  books = [two_file_book()], progress = {}, storage = {}, setup, answers = {}, parts,
} = {}) {
  const page = await open_page({
    storage,
    setup,
    answers: { library: books, progress_all: progress, ...answers },
    parts: (m) => ({
      ...(parts ? parts(m) : {}),
      player: m.player_part,
      library: {
        async reload_library() {
          const [list, places] = await Promise.all([
            m.call_command('library').catch(() => []),
            m.call_command('progress_all').catch(() => ({})),
          ]);
          m.state.library_books = list;
          m.state.books_by_id = new Map(list.map((b) => [b.id, b]));
          m.adopt_reload(places);
        },
      },
    }),
  });
  page.m = page.modules;
  page.sent = (cmd) => page.bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  page.book = (id) => page.m.state.books_by_id.get(id);
  return page;
}
