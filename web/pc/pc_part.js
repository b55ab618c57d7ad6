// The PC piece of the page (see core/parts.js): place sharing with the phone
// and the TV remote.

import { auto_connect, joined, poll_pc, start_joined } from './place_sharing.js';
import { tv_remote } from './tv_remote.js';

export const pc_part = {
  poll_pc,
  joined,
  start_joined,
  auto_connect,
  // The player's book goes to the TV: the tools row that offers this is only
  // drawn while a book is current.
  play_on_tv: () => tv_remote(),
};
