// The typo-tolerant test of the search: a query word is near a token when a
// few edits (insertions, deletions, substitutions, or a swap of two
// neighbouring characters) turn it into the token or into the token's start.
// Lengths and positions count UTF-16 code units of the folded texts.

const LOOSE_MIN_LENGTH = 4;  // shorter words only ever match exactly

// Whether `word` is within the tolerance of `token` or of its beginning: one
// edit for words under 8 characters, two from 8 on. Fills at most
// len(word) + tolerance columns per row and stops as soon as a whole row is
// over the tolerance; keeps only the last two rows.
// Three rows reused by every call (the page has one script thread); they grow
// with the longest word seen.
let rows = [new Int32Array(32), new Int32Array(32), new Int32Array(32)];

// Characters counted by their code's low 7 bits: a shared bucket can only
// make two texts look closer than they are, never further apart.
const counts = new Int32Array(128);

// More than `k` characters of the word missing from the token's window means
// more than `k` edits to any prefix of it: each edit supplies at most one.
function too_many_missing(word, token, m, k) {
  for (let j = 0; j < m; j++) counts[token.charCodeAt(j) & 127] += 1;
  let missing = 0;
  for (let i = 0; i < word.length; i++) {
    const c = word.charCodeAt(i) & 127;
    if (counts[c] > 0) counts[c] -= 1;
    else missing += 1;
  }
  for (let j = 0; j < m; j++) counts[token.charCodeAt(j) & 127] = 0;
  return missing > k;
}

export function word_near_token(word, token) {
  const s = word.length;
  const k = s >= 8 ? 2 : 1;
  const m = Math.min(token.length, s + k);
  if (m + k < s) return false;
  if (too_many_missing(word, token, m, k)) return false;
  if (rows[0].length < m + 1) rows = rows.map(() => new Int32Array(2 * (m + 1)));
  let [before, prev, row] = rows;  // rows i - 2, i - 1 and i
  for (let j = 0; j <= m; j++) prev[j] = j;
  for (let i = 1; i <= s; i++) {
    row[0] = i;
    let least = i;
    const wi = word.charCodeAt(i - 1);
    for (let j = 1; j <= m; j++) {
      const tj = token.charCodeAt(j - 1);
      let d = Math.min(prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (wi === tj ? 0 : 1));
      if (i >= 2 && j >= 2 && wi === token.charCodeAt(j - 2) && word.charCodeAt(i - 2) === tj) {
        d = Math.min(d, before[j - 2] + 1);
      }
      row[j] = d;
      if (d < least) least = d;
    }
    if (least > k) return false;
    [before, prev, row] = [prev, row, before];
  }
  for (let j = Math.max(0, s - k); j <= m; j++) if (prev[j] <= k) return true;
  return false;
}

export function text_tokens(folded) {
  return folded.split(/\s+/).filter((t) => t !== '');
}

// Every word is a substring of the folded text, or (from 4 characters on)
// near one of its tokens. The text is split into tokens at most once, and
// only when a word needs it; `tokens_of` may give them from a cache.
export function loose_words_match(words, folded, tokens_of = text_tokens) {
  let tokens = null;
  for (const word of words) {
    if (folded.includes(word)) continue;
    if (word.length < LOOSE_MIN_LENGTH) return false;
    if (tokens === null) tokens = tokens_of(folded);
    if (!tokens.some((token) => word_near_token(word, token))) return false;
  }
  return true;
}
