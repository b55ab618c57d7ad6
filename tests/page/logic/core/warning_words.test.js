// Which toasts are warnings: whole words only, an optional straight
// apostrophe, "not " and "no " only before another word, any letter case,
// and anywhere in the text, book titles included.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { warning_words } from '../../../../web/core/toast.js';

test('warning pattern', () => {
  const rows = [
    ["Couldn't play: 01.mp3", true],
    ['Couldnt play', true],
    ['Couldn’t play', false],  // only the straight apostrophe counts
    ["That folder wasn't found", true],
    ['Bookmark saved', false],
    ['Finished: No Time to Spare', true],
    ['Finished: Say No', false],
    ['Finished: Say No.', false],
    ['Finished: Not_me', false],
    ['Finished: not 2 late', true],
    ['Nothing new to pick up', true],
    ['nothingness', false],
    ['Update failed', true],
    ['3 errors', false],
    ['Error: disk full', true],
    ['ERROR', true],
    ['A problem', true],
    ['Something went wrong', true],
    ['Join a PC first (SETTINGS > BOOKS FROM THE PC)', true],
    ['firstly', false],
    ['Picked up your place in 3 books from Smart AudioBook Player', false],
    ['Carried on from your phone: Notes', false],
    ["Can't reach the PC", true],
    ['Cant', true],
    ['scan', false],
  ];
  for (const [text, warn] of rows) assert.equal(warning_words.test(text), warn, text);
});
