// "1 book", "3 books", "0 books": a count with its word, "s" added unless the
// count is 1.
export function count_text(n, word) {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}
