// The narrow layout against the order in which the engine reports a resize: the
// window's resize event and the media queries' new answers come in one redraw,
// in either order, and a resize during a redraw may bring the new answers
// with no resize event after them (the engine merges or drops it).

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { open_panel, place_at, road_book } from '../../harness/panel_page.js';

// window.matchMedia as the engine keeps it: a list's answer is worked out when
// the list is made and again when the redraw evaluates the media queries,
// which fires "change" on every list whose answer flipped.
function engine_media(window) {
  const lists = [];
  const answer = (max) => window.innerWidth <= max;
  window.matchMedia = (query) => {
    const max = Number(/max-width:\s*(\d+)px/.exec(query)[1]);
    const list = new window.EventTarget();
    Object.assign(list, { media: query, max, matches: answer(max) });
    lists.push(list);
    return list;
  };
  return {
    evaluate() {
      for (const list of lists) {
        const now = answer(list.max);
        if (now === list.matches) continue;
        list.matches = now;
        list.dispatchEvent(new window.Event('change'));
      }
    },
  };
}

async function narrowed(order) {
  let media;
  const road = road_book();
  const page = await open_panel({
    progress: { [road.id]: place_at(road, 150) },
    width: 1180,
    setup: (window) => {
      media = engine_media(window);
    },
  });
  const side = page.$('#side');
  assert.ok(!side.classList.contains('hidden'), 'a wide window shows the panel');
  page.window.innerWidth = 860;
  for (const step of order) {
    if (step === 'resize') page.window.dispatchEvent(new page.window.Event('resize'));
    else media.evaluate();
  }
  await page.settle();
  return page;
}

test('narrowing hides the closed panel whichever comes first, the resize event or the queries\' new answer, or with no resize event', async () => {
  for (const order of [['evaluate', 'resize'], ['resize', 'evaluate'], ['evaluate']]) {
    const page = await narrowed(order);
    assert.ok(!page.document.body.classList.contains('side-open'));
    assert.ok(page.$('#side').classList.contains('hidden'), `order ${order}: the panel is hidden`);
    assert.deepEqual(page.errors, []);
  }
});

test('the panel follows resize events by itself: hidden while narrow and closed, shown again when wide', async () => {
  const road = road_book();
  const page = await open_panel({ progress: { [road.id]: place_at(road, 150) }, width: 1180 });
  const side = page.$('#side');
  assert.ok(!side.classList.contains('hidden'));
  await page.resize(860);
  assert.ok(side.classList.contains('hidden'), 'narrow and closed: hidden');
  const drawn = page.$('#side .bk');
  await page.resize(861);
  assert.ok(!side.classList.contains('hidden'), 'wide: shown');
  assert.notEqual(page.$('#side .bk'), drawn, 'drawn anew');
  assert.deepEqual(page.errors, []);
});
