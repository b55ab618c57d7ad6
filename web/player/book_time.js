// Book times: seconds from the start of a book. A file's `start` is the book
// time where it begins; a chapter's `t` is a book time. Pure functions.


// The whole length of a book. A record without a usable `dur` would clamp
// every seek to 0, so the sum of its files' lengths stands in for it.
export function book_length(book) {
  if (!book) return 0;
  if (Number.isFinite(book.dur)) return Math.max(0, book.dur);
  let sum = 0;
  for (const f of book.files || []) if (Number.isFinite(f.dur)) sum += Math.max(0, f.dur);
  return sum;
}

// {file, offset} for a book time: the last file starting at or before the time
// limited to 0 .. length - 0.5; file 0 when none does.
export function locate_time(book, time) {
  const files = (book && book.files) || [];
  const t = Math.min(Math.max(0, Number.isFinite(time) ? time : 0), Math.max(0, book_length(book) - 0.5));
  let file = 0;
  for (let i = 0; i < files.length; i++) if ((files[i].start || 0) <= t) file = i;
  const start = files.length ? files[file].start || 0 : 0;
  return { file, offset: t - start };
}

// The chapter holding `time`, counting a chapter from 0.25 s before its start.
export function chapter_at(book, time) {
  const chapters = (book && book.chapters) || [];
  let at = 0;
  for (let i = 0; i < chapters.length; i++) if (chapters[i].t <= time + 0.25) at = i;
  return at;
}

export function chapter_end(book, i) {
  const chapters = (book && book.chapters) || [];
  return i + 1 < chapters.length ? chapters[i + 1].t : book_length(book);
}

// Percent of a book of length `dur` at book time `t`; 0 for a book without a
// length, never Infinity or NaN.
export function book_percent(t, dur) {
  const share = Number.isFinite(dur) && dur > 0 && Number.isFinite(t) ? (100 * t) / dur : 0;
  return Number.isFinite(share) ? share : 0;
}
