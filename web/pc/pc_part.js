// The PC piece of the page (see core/parts.js): place sharing with the phone, the
// PC finder and the TV remote.

import { pc_finder } from './pc_finder.js';
import { auto_connect, joined, poll_pc, start_joined } from './place_sharing.js';
import { tv_remote } from './tv_remote.js';

export const pc_part = {
  poll_pc,
  joined,
  start_joined,
  auto_connect,
  open_finder: pc_finder,
  // The player's book goes to the TV: the tools row that offers this is only
  // drawn while a book is current.
  play_on_tv: () => tv_remote(),
};
