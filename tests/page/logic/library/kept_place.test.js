// A place in the shelves area carried to the blocks of the next drawing of
// the same books: the same block by its key and the same card by its id,
// wherever they now stand; what is gone gives way to the nearest that
// remains, and a block that was drawn before keeps where it stood in the
// view.

import assert from 'node:assert/strict';
import { test } from 'node:test';

const { FOLDED, GRID, whole_block } = await import('../../../../web/library/card_window.js');
const { carry_place } = await import('../../../../web/library/kept_place.js');

const shelf = (key, ids) => ({ kind: GRID, key, head: () => '', count: ids.length, ids, cards: () => [] });
const folded = (key) => ({ kind: FOLDED, key, head: () => '' });
const ids = (from, to) => Array.from({ length: to - from }, (_, k) => `b${from + k}`);

test('a place goes to the same card or head in the new blocks, or to the nearest that remains', () => {
  const old = [shelf('shelf:Books', ids(0, 10)), shelf('shelf:A', ids(10, 20)), shelf('shelf:B', ids(20, 30))];
  const at = (block, card) => ({ block, card, offset: 7, seen: 120 });
  const rows = [
    // name, the new blocks, the place in the old ones, the place it becomes
    ['the same blocks', old, at(1, 4), at(1, 4)],
    ['a shelf put in above', [whole_block('continue', 270, () => ''), ...old], at(1, 4), at(2, 4)],
    ['cards before it gone', [old[0], shelf('shelf:A', ids(13, 20)), old[2]], at(1, 4), at(1, 1)],
    ['the card gone: the one after it', [old[0], shelf('shelf:A', ['b11', 'b12', 'b13', 'b15', 'b16']), old[2]], at(1, 4),
      at(1, 3)],
    ['it and those after gone: the one before', [old[0], shelf('shelf:A', ids(10, 13)), old[2]], at(1, 4), at(1, 2)],
    ['the shelf folded: its head', [old[0], folded('shelf:A'), old[2]], at(1, 4), { ...at(1, null), offset: 0 }],
    ['a head stays a head', [old[0], folded('shelf:A'), old[2]], at(1, null), at(1, null)],
    ['the shelf gone: the head of the one after it', [old[0], old[2]], at(1, 4), { ...at(1, null), offset: 0 }],
    ['the last shelf gone: the head of the one before', [old[0], old[1]], at(2, 4), { ...at(1, null), offset: 0 }],
    // The loose books' shelf and a series named "Books" share a key.
    ['of two blocks of one key, the nearest', [old[0], old[1], shelf('shelf:Books', ids(40, 45)), old[2]],
      at(0, 4), at(0, 4)],
    ['nothing left', [], at(1, 4), null],
  ];
  for (const [name, blocks, place, want] of rows) assert.deepEqual(carry_place(old, place, blocks), want, name);
});

test('a block drawn before that takes the place of what is gone keeps its own distance from the view\'s top', () => {
  const old = [shelf('shelf:A', ids(0, 10)), shelf('shelf:B', ids(10, 20)), shelf('shelf:C', ids(20, 30))];
  const at = (block, card) => ({ block, card, offset: 7, seen: 320 });
  // Where the blocks drawn before stood: their tops' distances from the view's
  // top, by their place in the old blocks (A starts above the view).
  const stood = new Map([[0, -250], [1, 36], [2, 540]]);
  const head = (block, seen) => ({ block, card: null, offset: -seen, seen });
  const rows = [
    // name, the new blocks, the place in the old ones, where the blocks stood,
    // the place it becomes
    ['the card\'s shelf folded: its head where it stood', [old[0], folded('shelf:B'), old[2]], at(1, 4), stood,
      head(1, 36)],
    ['the card\'s shelf gone: the next head where it stood', [old[0], old[2]], at(1, 4), stood, head(1, 540)],
    ['the last shelf gone: the head before where it stood', [old[0], old[1]], at(2, 4), stood, head(1, 36)],
    ['a head gone: the next head where it stood', [old[0], old[2]], at(1, null), stood, head(1, 540)],
    ['a shelf above the view folded: the card stays', [folded('shelf:A'), old[1], old[2]], at(1, 4), stood, at(1, 4)],
    ['the card gone: the one after it in its place', [old[0], shelf('shelf:B', ['b10', 'b11', 'b12', 'b13', 'b15']),
      old[2]], at(1, 4), stood, at(1, 4)],
    ['a head stays where it was', [old[0], folded('shelf:B'), old[2]], at(1, null), stood, at(1, null)],
    ['the next shelf not drawn: its head where the card was', [old[0], old[2]], at(1, 4), new Map([[1, 36]]),
      { ...at(1, null), offset: 0 }],
  ];
  for (const [name, blocks, place, drawn, want] of rows) {
    assert.deepEqual(carry_place(old, place, blocks, drawn), want, name);
  }
});
