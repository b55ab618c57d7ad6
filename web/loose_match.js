// The typo-tolerant test of the search: a query word is near a token when a
// few edits (insertions, deletions, substitutions, or a swap of two
// neighbouring characters) turn it into the token or into the token's start.
// Lengths and positions count UTF-16 code units of the folded texts.

const LOOSE_MIN_LENGTH = 4;  // shorter words only ever match exactly

// Whether `word` is within the tolerance of `token` or of its beginning: one
// edit for words under 8 characters, two from 8 on. Fills at most
// len(word) + tolerance columns per row and stops as soon as a whole row is
// over the tolerance; keeps only the last two rows.
export function word_near_token(word, token) {
  const s = word.length;
  const k = s >= 8 ? 2 : 1;
  const m = Math.min(token.length, s + k);
  if (m + k < s) return false;
  let before = new Int32Array(m + 1);  // row i - 2
  let prev = new Int32Array(m + 1);    // row i - 1
  let row = new Int32Array(m + 1);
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

// Every word is a substring of the folded text, or (from 4 characters on)
// near one of its tokens. The text is split into tokens at most once, and
// only when a word needs it.
export function loose_words_match(words, folded) {
  let tokens = null;
  for (const word of words) {
    if (folded.includes(word)) continue;
    if (word.length < LOOSE_MIN_LENGTH) return false;
    if (tokens === null) tokens = folded.split(/\s+/).filter((t) => t !== '');
    if (!tokens.some((token) => word_near_token(word, token))) return false;
  }
  return true;
}
