// The page script. Each piece of the page joins by giving its members to
// `with_parts` (see parts.js).

import { boot } from './boot.js';
import { library_part } from './library_part.js';
import { panel_part } from './panel_part.js';
import { with_parts } from './parts.js';
import { player_part } from './player_part.js';
import { settings_part } from './settings_box.js';
import { updates_part } from './updates.js';

boot(with_parts({
  library: library_part, player: player_part, panel: panel_part, settings: settings_part, updates: updates_part,
}));
