// The page script. Each piece of the page joins by giving its members to
// `with_parts` (see core/parts.js).

import { boot } from './core/boot.js';
import { with_parts } from './core/parts.js';
import { library_part } from './library/library_part.js';
import { panel_part } from './panel/panel_part.js';
import { pc_part } from './pc/pc_part.js';
import { player_part } from './player/player_part.js';
import { settings_part } from './settings/settings_box.js';
import { updates_part } from './settings/updates.js';

boot(with_parts({
  library: library_part, player: player_part, panel: panel_part, settings: settings_part, updates: updates_part,
  pc: pc_part,
}));
