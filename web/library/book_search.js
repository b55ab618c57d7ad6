// Which books a search and the filter chips show. A search matches substrings
// of the folded title, author and series, words in any order. Only when no
// book at all (the library's nor the PC's) holds every word exactly does the
// search become typo-tolerant, for the whole library at once.

import { state } from '../core/page_state.js';
import { is_finished, is_started } from '../player/progress.js';
import { loose_words_match, text_tokens } from './loose_match.js';
import { fold_search_text, query_words } from './search_fold.js';

const field = (v) => (v == null ? '' : String(v));

// The folded search text of each record and, once a loose match needed them,
// its tokens: a keystroke folds and splits nothing it did before. Records are
// replaced whole by every reload, so an entry never outlives its text.
const search_entries = new WeakMap();

export function book_search_text(book) {
  return `${field(book.title)} ${field(book.author)} ${field(book.series)}`;
}

function search_entry(book) {
  let entry = search_entries.get(book);
  if (entry === undefined) {
    entry = { folded: fold_search_text(book_search_text(book)), tokens: null };
    search_entries.set(book, entry);
  }
  return entry;
}

const folded_search_text = (book) => search_entry(book).folded;

let words_of = { query: '', words: [] };

function current_words() {
  if (words_of.query !== state.search_query) {
    words_of = { query: state.search_query, words: query_words(state.search_query) };
  }
  return words_of.words;
}

// A plain loop: this runs for every book at every keystroke.
function has_every_word(words, folded) {
  for (let i = 0; i < words.length; i++) if (!folded.includes(words[i])) return false;
  return true;
}

// The typo-tolerant mode, worked out again only when the query, the number
// of library or PC books, or either list itself changes: every book test of
// one drawing asks. A reload replaces the lists, so a library whose titles
// changed while its count stayed never keeps the mode of the old titles.
let fuzzy_memo = { key: '', library: null, pc: null, on: false };

export function fuzzy_search_on() {
  const library = state.library_books;
  const pc_books = Array.isArray(state.pc_books) ? state.pc_books : [];
  const key = `${state.search_query}|${library.length}|${pc_books.length}`;
  if (key !== fuzzy_memo.key || library !== fuzzy_memo.library || pc_books !== fuzzy_memo.pc) {
    const words = current_words();
    const exact = (book) => book && has_every_word(words, folded_search_text(book));
    const on = words.length > 0 && !library.some(exact) && !pc_books.some(exact);
    fuzzy_memo = { key, library, pc: pc_books, on };
  }
  return fuzzy_memo.on;
}

function words_match(folded, tokens_of) {
  const words = current_words();
  if (fuzzy_search_on()) return loose_words_match(words, folded, tokens_of);
  return has_every_word(words, folded);
}

export function text_matches_query(text) {
  return words_match(fold_search_text(text), text_tokens);
}

export function book_matches_query(book) {
  if (state.search_query === '') return true;
  const entry = search_entry(book);
  return words_match(entry.folded, () => {
    if (entry.tokens === null) entry.tokens = text_tokens(entry.folded);
    return entry.tokens;
  });
}

export function book_passes_filter(book) {
  if (!book_matches_query(book)) return false;
  switch (state.library_filter) {
    case 'on':
      return is_started(book) && !is_finished(book);
    case 'new':
      return !is_started(book);
    case 'done':
      return is_finished(book);
    default:
      return true;
  }
}
