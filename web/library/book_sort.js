// The orders of the library's book lists. Texts compare in the page's locale
// with case and accents ignored, digit runs by value ("Book 2" before
// "Book 10"). Every sort is stable, so equal keys keep library order.

import { collator } from '../core/locale.js';
import { state } from '../core/page_state.js';
import { progress_at } from '../player/progress.js';

const text = (v) => (v == null ? '' : String(v));
const length_of = (book) => (Number.isFinite(book.dur) ? book.dur : 0);

// One leading article with the one blank after it; "A-Team" keeps its "A".
const LEADING_ARTICLE = /^(the|a|an) /i;
const title_key = (book) => text(book.title).replace(LEADING_ARTICLE, '');
// A book without an author is compared as "~", which the locale puts before
// letters and digits.
const author_key = (book) => text(book.author) || '~';

// Each order as the key of one book and the comparison of two keys. A key is
// worked out once a book, not at every comparison: sorting 10,000 books
// compares some 140,000 pairs.
function orders() {
  const by_text = collator({ numeric: true }).compare;
  // Ties by the place in the series, compared as the other texts are.
  const by_order = (a, b) => by_text(a.order, b.order);
  return {
    title: { key: title_key, compare: by_text },
    author: {
      key: (book) => ({ name: author_key(book), order: text(book.order) }),
      compare: (a, b) => by_text(a.name, b.name) || by_order(a, b),
    },
    recent: {
      key: (book) => ({ at: progress_at(book), order: text(book.order) }),
      compare: (a, b) => b.at - a.at || by_order(a, b),
    },
    long: { key: length_of, compare: (a, b) => b - a },
  };
}

// A sorted copy of `books` by `library_sort`; the list given is left alone.
export function sort_books(books) {
  const order = orders()[state.library_sort];
  if (!order) return [...books];
  const keyed = books.map((book) => ({ book, key: order.key(book) }));
  keyed.sort((a, b) => order.compare(a.key, b.key));
  return keyed.map((entry) => entry.book);
}
