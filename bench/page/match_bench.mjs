// The search's matching alone under node, over a library.json written by
// make_page_library.py: each query's filter over every book, with the
// typo-tolerant mode worked out again each round (a new list each time).
//
//   LANG=C.UTF-8 node bench/page/match_bench.mjs /tmp/page-lib/library.json

import { readFileSync } from 'node:fs';

globalThis.navigator = { language: 'C' };
const { state } = await import('../../web/core/page_state.js');
const { book_passes_filter } = await import('../../web/library/book_search.js');

const books = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const title = books[Math.min(1234, books.length - 1)].title.toLowerCase();
const words = title.split(' ');
words[2] = words[2][0] + words[2][2] + words[2][1] + words[2].slice(3);
const queries = [title, 'silver lantern', 'quillfeather', 'the', words.join(' '), 'silvr lantren', 'quilfeathr'];

for (const query of queries) {
  const times = [];
  let shown = 0;
  for (let round = 0; round < 9; round++) {
    state.library_books = [...books];
    state.search_query = query;
    const t0 = performance.now();
    shown = state.library_books.filter(book_passes_filter).length;
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  console.log(`${JSON.stringify(query)}: ${shown} books, median ${times[4].toFixed(1)} ms`);
}
