// The page as the tests start it: the real start-up with the parts a test
// gives (`window.__test_parts(modules)`, members put over the absent parts),
// and the page's shared modules on `window.__page_modules` for the test to
// call. Later pieces add their modules here as they arrive. A test that wants
// the real library piece gives `library: modules.library_part`.

import { app_version } from '../../../web/core/app_version.js';
import { boot } from '../../../web/core/boot.js';
import { book_card, group_card } from '../../../web/library/book_cards.js';
import { call_background, call_command } from '../../../web/core/bridge.js';
import { confirm_box } from '../../../web/core/confirm_box.js';
import { attach_covers, cover_markup, load_cover } from '../../../web/library/covers.js';
import { file_url } from '../../../web/core/file_url.js';
import { is_narrow } from '../../../web/core/layout.js';
import {
  add_folder, look_for_new_books, pick_folder, pick_up_places_again, remove_folder,
} from '../../../web/library/library_folders.js';
import { library_part } from '../../../web/library/library_part.js';
import { draw_shelves } from '../../../web/library/shelves_area.js';
import { collator, page_locale } from '../../../web/core/locale.js';
import { state } from '../../../web/core/page_state.js';
import { page_parts, with_parts } from '../../../web/core/parts.js';
import { pc_finder } from '../../../web/pc/pc_finder.js';
import { pc_part } from '../../../web/pc/pc_part.js';
import * as book_time from '../../../web/player/book_time.js';
import * as finish from '../../../web/player/finish_book.js';
import * as media from '../../../web/player/media_session.js';
import * as place_sharing from '../../../web/pc/place_sharing.js';
import * as player from '../../../web/player/player.js';
import { player_part } from '../../../web/player/player_part.js';
import { adopt_reload } from '../../../web/player/reload_merge.js';
import * as tick from '../../../web/player/playback_tick.js';
import * as progress from '../../../web/player/progress.js';
import * as reopen from '../../../web/player/reopen_book.js';
import * as place from '../../../web/player/place.js';
import * as book_panel from '../../../web/panel/book_panel.js';
import * as bookmarks from '../../../web/panel/bookmarks.js';
import * as panel_actions from '../../../web/panel/panel_actions.js';
import { panel_part } from '../../../web/panel/panel_part.js';
import * as speed from '../../../web/panel/speed_box.js';
import * as time_display from '../../../web/panel/time_display.js';
import { open_pop } from '../../../web/core/pop.js';
import { redraw_views } from '../../../web/core/views.js';
import { error_text, toast } from '../../../web/core/toast.js';
import * as idea from '../../../web/settings/idea_form.js';
import { settings_part } from '../../../web/settings/settings_box.js';
import * as sharing from '../../../web/pc/sharing_section.js';
import { updates_part } from '../../../web/settings/updates.js';
import * as tv from '../../../web/pc/tv_remote.js';
import { read_setting, settings, write_setting } from '../../../web/core/ui_settings.js';

const modules = {
  add_folder,
  adopt_reload,
  app_version,
  attach_covers,
  book_card,
  call_background,
  call_command,
  collator,
  confirm_box,
  cover_markup,
  draw_shelves,
  error_text,
  file_url,
  group_card,
  is_narrow,
  library_part,
  load_cover,
  look_for_new_books,
  open_pop,
  page_locale,
  pc_finder,
  pick_folder,
  pick_up_places_again,
  read_setting,
  redraw_views,
  remove_folder,
  settings,
  state,
  toast,
  write_setting,
  // the parts the page was booted with, as pieces reach one another
  get page_parts() {
    return page_parts;
  },
  // the settings box and what it opens
  idea,
  settings_part,
  sharing,
  updates_part,
  // the player and what it is made of
  book_time,
  finish,
  media,
  player,
  player_part,
  progress,
  reopen,
  tick,
  place,
  // the book panel, its controls, bookmarks and the speed box
  book_panel,
  bookmarks,
  panel_actions,
  panel_part,
  speed,
  time_display,
  // place sharing, the PC finder and the TV remote
  pc_part,
  place_sharing,
  tv,
};

window.__page_modules = modules;
boot(with_parts(typeof window.__test_parts === 'function' ? window.__test_parts(modules) : {}));
