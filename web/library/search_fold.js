// Folding for the search: lower case, accents off, punctuation deleted, so
// "Café" finds "cafe" and "spider man" finds "Spider-Man". Pure functions.

// The 28 characters a search ignores. They are deleted, not turned into a
// blank: "J.R." folds to "jr".
const IGNORED = /['\u2019\u2018`"\u201c\u201d.,!?\-\u2013\u2014_()[\]&/:;+#*%~]/g;
const COMBINING_MARKS = /[\u0300-\u036f]/g;

// Letters with a mark of their own after decomposing lose it ('é' -> 'e');
// letters that do not decompose stay ('ø', 'ß', 'æ').
export function fold_search_text(text) {
  return String(text == null ? '' : text)
    .toLowerCase()
    .normalize('NFD')
    .replace(COMBINING_MARKS, '')
    .replace(IGNORED, '');
}

// The words of a query after folding; a query of ignored characters alone
// has none.
export function query_words(query) {
  return fold_search_text(query).split(/\s+/).filter((w) => w !== '');
}
