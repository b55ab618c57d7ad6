// The library by series or by author: groups of books in library order, for
// the SERIES and AUTHORS views.

import { collator } from '../core/locale.js';
import { state } from '../core/page_state.js';
import { progress_at } from '../player/progress.js';
import { book_matches_query } from './book_search.js';

// Authors split at commas, ampersands and a lower-case " and ", each with the
// white space around it; "AND" does not split.
const AUTHOR_SEPARATOR = /\s*(?:,|&| and )\s*/;

export function author_names(author) {
  return String(author == null ? '' : author).split(AUTHOR_SEPARATOR).filter((n) => n !== '');
}

function group_names(book, kind) {
  if (kind === 'series') return book.series ? [String(book.series)] : [];
  return author_names(book.author);
}

const newest_at = (group) => group.books.reduce((at, book) => Math.max(at, progress_at(book)), 0);

// The groups of `kind` ("series" or "authors") that hold at least one book
// the search shows; each keeps all its books. Names compare exactly.
export function build_groups(kind) {
  const by_name = new Map();
  for (const book of state.library_books) {
    for (const name of group_names(book, kind)) {
      let group = by_name.get(name);
      if (!group) {
        group = { name, books: [] };
        by_name.set(name, group);
      }
      group.books.push(book);
    }
  }
  const groups = [...by_name.values()].filter((g) => g.books.some(book_matches_query));
  const sort = state.library_sort;
  if (sort === 'recent') {
    const at = new Map(groups.map((g) => [g, newest_at(g)]));
    return groups.sort((a, b) => at.get(b) - at.get(a));
  }
  if (sort === 'long') return groups.sort((a, b) => b.books.length - a.books.length);
  if (kind === 'authors' || sort === 'title' || sort === 'author') {
    // Without numeric order: "Part 10" comes before "Part 2".
    const by_name_text = collator({ numeric: false }).compare;
    return groups.sort((a, b) => by_name_text(a.name, b.name));
  }
  return groups;
}
