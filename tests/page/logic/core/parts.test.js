// The parts' guard: a member that throws, or whose promise rejects, is logged
// as "<group>.<name> failed" and gives undefined; its caller goes on, and no
// rejection is left for the process to report. What a sound member gives
// passes through unchanged.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { with_parts } from '../../../../web/core/parts.js';

const broken = new Error('broken');

// A thenable that is not a Promise, as a member might hand on from elsewhere.
const rejecting_thenable = () => ({ then: (resolve, reject) => reject(broken) });

// Runs `body` with console.error recorded and every unhandled rejection of the
// process caught, until the rejections of this turn have had their chance.
async function watched(body) {
  const logged = [];
  const unhandled = [];
  const error = console.error;
  const on_unhandled = (reason) => unhandled.push(reason);
  console.error = (...args) => logged.push(args);
  process.on('unhandledRejection', on_unhandled);
  try {
    const result = await body();
    await new Promise((resolve) => setImmediate(resolve));
    return { result, logged, unhandled };
  } finally {
    process.off('unhandledRejection', on_unhandled);
    console.error = error;
  }
}

test('a failing member is logged, gives undefined, and its caller goes on', async () => {
  const rows = [
    ['throws', () => { throw broken; }],
    ['an async member rejects', async () => { throw broken; }],
    ['a promise rejects later', () => new Promise((resolve, reject) => setTimeout(() => reject(broken), 1))],
    ['a thenable rejects', rejecting_thenable],
  ];
  for (const [name, member] of rows) {
    const parts = with_parts({ pc: { poll_pc: member } });
    const { result, logged, unhandled } = await watched(async () => {
      const given = await parts.pc.poll_pc();
      return { given, went_on: true };
    });
    assert.deepEqual(result, { given: undefined, went_on: true }, name);
    assert.deepEqual(logged, [['pc.poll_pc failed', broken]], name);
    assert.deepEqual(unhandled, [], `${name}: nothing left unhandled`);
  }
});

test('a rejection nobody waits for is logged, not left unhandled', async () => {
  const parts = with_parts({ library: { poll_scan: async () => { throw broken; } } });
  const { logged, unhandled } = await watched(() => {
    parts.library.poll_scan();
  });
  assert.deepEqual(logged, [['library.poll_scan failed', broken]]);
  assert.deepEqual(unhandled, []);
});

test('what a sound member gives passes through, promise or not', async () => {
  const parts = with_parts({
    library: { load_cover: async (book) => `cover of ${book.id}`, render_library: () => 'drawn' },
    pc: { joined: () => true },
  });
  const { result, logged } = await watched(async () => [
    await parts.library.load_cover({ id: 'a' }),
    parts.library.render_library(),
    parts.pc.joined(),
    parts.player.has_book(),
  ]);
  assert.deepEqual(result, ['cover of a', 'drawn', true, false]);
  assert.deepEqual(logged, []);
});
