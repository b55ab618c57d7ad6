// The parts the page was booted with (see parts.js), for pieces that call one
// another: the library view asks the player for the live place and opens the
// book panel, the player redraws the library. Set once by `boot`, before any
// piece installs itself; until then every member is the absent default.

import { absent_parts } from './parts.js';

export let page_parts = absent_parts();

export function wire_parts(parts) {
  page_parts = parts;
}
