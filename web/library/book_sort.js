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

function comparers() {
  const by_text = collator({ numeric: true }).compare;
  // Ties by the place in the series, compared as the other texts are.
  const by_order = (a, b) => by_text(text(a.order), text(b.order));
  return {
    title: (a, b) => by_text(title_key(a), title_key(b)),
    author: (a, b) => by_text(author_key(a), author_key(b)) || by_order(a, b),
    recent: (a, b) => progress_at(b) - progress_at(a) || by_order(a, b),
    long: (a, b) => length_of(b) - length_of(a),
  };
}

// A sorted copy of `books` by `library_sort`; the list given is left alone.
export function sort_books(books) {
  const copy = [...books];
  const compare = comparers()[state.library_sort];
  return compare ? copy.sort(compare) : copy;
}
