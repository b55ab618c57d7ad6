// The shared injection fixture: texts from files, folders, the PC or a person
// that would run script or break markup if the page ever put them into markup
// unescaped. Every view that shows such texts is checked with them.
//
//   HOSTILE.title   a title that closes an attribute and adds an image whose
//                   error handler runs
//   HOSTILE.path    a path with "&" and '"'
//   HOSTILE.id      a book id with '"' and "|" (the id of a part of a folder)
//   hostile_book()  a Book whose every text field carries them
//   expect_no_injection(page)   no element made from the texts, no handler,
//                               no alert or confirm
//   expect_shows(element, text) the element's text holds `text` literally

import assert from 'node:assert/strict';

export const HOSTILE = Object.freeze({
  title: `"><img src=x onerror=alert(1)>'`,
  path: `/home/reader/Books & "Rare" Finds/01 Start.mp3`,
  id: `/home/reader/Books & "Rare" Finds|part "2"`,
});

export function hostile_book(overrides = {}) {
  const dir = HOSTILE.path.slice(0, HOSTILE.path.lastIndexOf('/'));
  return {
    id: HOSTILE.id,
    title: HOSTILE.title,
    author: HOSTILE.title,
    series: HOSTILE.title,
    order: '1',
    dir,
    files: [{ path: HOSTILE.path, rel: HOSTILE.path.slice(dir.length + 1), dur: 600, size: 1000, start: 0 }],
    chapters: [{ t: 0, title: HOSTILE.title, file: 0, auto: false }],
    dur: 600,
    cover: '',
    cover_file: '',
    hidden_copies: 0,
    sabp: [],
    ...overrides,
  };
}

export function expect_no_injection(page) {
  const doc = page.document;
  assert.equal(doc.querySelectorAll('img[src="x"]').length, 0, 'an <img> was made from a text');
  const handlers = [...doc.querySelectorAll('*')].filter((el) =>
    [...el.attributes].some((a) => a.name.toLowerCase().startsWith('on')),
  );
  assert.deepEqual(handlers.map((el) => el.outerHTML.slice(0, 80)), [], 'an element carries an event handler');
  assert.deepEqual(page.dialogs, [], 'the page called alert or confirm');
}

export function expect_shows(element, text) {
  assert.ok(element, 'no element');
  assert.ok(element.textContent.includes(text), `${JSON.stringify(element.textContent)} lacks ${JSON.stringify(text)}`);
}
