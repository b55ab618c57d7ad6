// A place in the shelves area carried from one drawing's blocks to the next
// one's, when the view lists the same books again (a book played or finished,
// a reload, a shelf folded): the same block by its key and the same card by
// its id, wherever the new blocks have them. What is gone gives way to the
// nearest that remains: another card of the block, else the block's head,
// else the nearest block. A card takes the gone card's place in the view (the
// cards after it move up into it); a block that was drawn before keeps where
// it stood, so that the head of a shelf folded under the pointer stays there.
// Pure functions.

// The places in `length` nearest to `from`, nearest first; of two as near,
// the one after first (what followed moves up into the place of what went).
function* outward(from, length) {
  if (from >= 0 && from < length) yield from;
  for (let d = 1; from - d >= 0 || from + d < length; d++) {
    if (from + d < length) yield from + d;
    if (from - d >= 0) yield from - d;
  }
}

// The card ids of a grid block, or none.
const ids_of = (block) => (block && block.ids ? block.ids : []);

// Where each id stands among a block's cards.
function index_by_id(block) {
  const index = new Map();
  ids_of(block).forEach((id, k) => { if (!index.has(id)) index.set(id, k); });
  return index;
}

// The head of block `index` of the new blocks in place of the old block `i`:
// where that block stood in the view when it was drawn (`stood`), else where
// the place was.
function head_of(place, index, i, stood) {
  if (!stood.has(i)) return { ...place, block: index, card: null, offset: 0 };
  const seen = stood.get(i);
  return { ...place, block: index, card: null, offset: -seen, seen };
}

// The place `place` of the blocks `old` in the blocks `blocks`, with what
// it carries besides (`seen`, `offset`); null when the new blocks are none.
// `stood` holds, by their place in `old`, the blocks drawn before and their
// tops' distances from the view's top.
export function carry_place(old, place, blocks, stood = new Map()) {
  if (!place || !blocks.length || !old[place.block]) return null;
  const by_key = new Map();
  blocks.forEach((block, i) => {
    if (!by_key.has(block.key)) by_key.set(block.key, []);
    by_key.get(block.key).push(i);
  });
  for (const i of outward(place.block, old.length)) {
    const found = by_key.get(old[i].key);
    if (!found) continue;
    // Two blocks may share a key (the loose books' shelf and a series of the
    // same name): the one nearest the old place.
    const index = found.reduce((best, j) => (Math.abs(j - i) < Math.abs(best - i) ? j : best));
    if (i !== place.block) return head_of(place, index, i, stood);
    if (place.card === null) return { ...place, block: index };
    const cards = index_by_id(blocks[index]);
    const old_ids = ids_of(old[i]);
    for (const k of outward(place.card, old_ids.length)) {
      if (cards.has(old_ids[k])) return { ...place, block: index, card: cards.get(old_ids[k]) };
    }
    return head_of(place, index, i, stood);
  }
  return null;
}
