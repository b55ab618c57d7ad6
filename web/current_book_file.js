// Where the player's loaded file lies in a fresh record of its book. A rescan
// (one runs at every start) can add, remove or reorder a book's files, so the
// old index may name another file by now, and the place saved from it would
// pair that file's name with this file's offset.

// The index in `fresh` of the file at `index` of `old`: the same path, else
// the same `rel`; -1 when the file is no longer in the book.
export function find_loaded_file(old, index, fresh) {
  const loaded = old && Array.isArray(old.files) ? old.files[index] : undefined;
  const files = fresh && Array.isArray(fresh.files) ? fresh.files : [];
  if (!loaded) return -1;
  const same_path = files.findIndex((f) => f && f.path === loaded.path);
  if (same_path >= 0) return same_path;
  return files.findIndex((f) => f && f.rel === loaded.rel);
}
