// A title's key for telling two copies of one book apart from two books:
// lower case, bracketed parts and the words "unabridged", "abridged",
// "audiobook" and the articles left out. Only ASCII letters and digits make
// words; anything else, accented letters included, separates them.

const BRACKETED = /[([{][^)\]}]*[)\]}]/g;
const APOSTROPHES = /['\u2019]/g;
const NOT_WORD = /[^a-z0-9]+/g;
const DROPPED = new Set(['unabridged', 'abridged', 'audiobook', 'a', 'an', 'the']);

export function title_match_key(title) {
  return String(title == null ? '' : title)
    .toLowerCase()
    .replace(BRACKETED, ' ')
    .replace(APOSTROPHES, '')
    .replace(NOT_WORD, ' ')
    .split(' ')
    .filter((w) => w !== '' && !DROPPED.has(w))
    .join(' ');
}
