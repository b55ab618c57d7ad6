// Book records as the `library` reply gives them, and a page started with the
// real library piece, for the library's DOM tests.
//
//   make_book('a', {title, author, series, order, dur, files})
//                         a Book with id "/lib/a", one 600 s file unless `files`
//   place(book, seconds)  a Progress at that book time (in its first file)
//   await open_library({books, progress, roots, parts, answers, storage, ...})
//                         open_page with `library: modules.library_part`, the
//                         given replies, and the start's scan poll answered
//   cards(page)           the titles of the book cards shown, in order

import { open_page } from './page.js';

export function make_book(key, fields = {}) {
  const dir = `/lib/${key}`;
  const files = fields.files || [{ path: `${dir}/01.mp3`, rel: '01.mp3', dur: fields.dur ?? 600, size: 1, start: 0 }];
  return {
    id: dir,
    title: key,
    author: '',
    series: '',
    order: '',
    dir,
    files,
    chapters: [],
    dur: 600,
    cover: '',
    cover_file: '',
    hidden_copies: 0,
    sabp: [],
    ...fields,
  };
}

export function place(book, seconds, extra = {}) {
  return { rel: book.files[0].rel, t: seconds, speed: 1, fin: false, at: 1000, marks: [], src: '', ...extra };
}

export async function open_library({ books = [], progress = {}, roots = ['/lib'], parts, answers = {}, ...options } = {}) {
  return open_page({
    ...options,
    parts: (modules) => ({ ...(parts ? parts(modules) : {}), library: modules.library_part }),
    answers: { library: books, progress_all: progress, roots, ...answers },
  });
}

export function cards(page) {
  return page.$$('#libbody .card:not(.grp) .t').map((t) => t.textContent);
}
