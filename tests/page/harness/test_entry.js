// The page as the tests start it: the real start-up with the parts a test
// gives (`window.__test_parts(modules)`, members put over the absent parts),
// and the page's shared modules on `window.__page_modules` for the test to
// call. Later pieces add their modules here as they arrive. A test that wants
// the real library piece gives `library: modules.library_part`.

import { app_version } from '../../../web/app_version.js';
import { boot } from '../../../web/boot.js';
import { book_card, group_card } from '../../../web/book_cards.js';
import { call_background, call_command } from '../../../web/bridge.js';
import { confirm_box } from '../../../web/confirm_box.js';
import { attach_covers, cover_markup, load_cover } from '../../../web/covers.js';
import { file_url } from '../../../web/file_url.js';
import { is_narrow } from '../../../web/layout.js';
import {
  add_folder, look_for_new_books, pick_folder, pick_up_places_again, remove_folder,
} from '../../../web/library_folders.js';
import { library_part } from '../../../web/library_part.js';
import { collator, page_locale } from '../../../web/locale.js';
import { state } from '../../../web/page_state.js';
import { with_parts } from '../../../web/parts.js';
import * as book_time from '../../../web/book_time.js';
import * as finish from '../../../web/finish_book.js';
import * as media from '../../../web/media_session.js';
import * as player from '../../../web/player.js';
import { player_part } from '../../../web/player_part.js';
import * as tick from '../../../web/playback_tick.js';
import * as progress from '../../../web/progress.js';
import * as reopen from '../../../web/reopen_book.js';
import { view_hooks } from '../../../web/view_hooks.js';
import * as book_panel from '../../../web/book_panel.js';
import * as bookmarks from '../../../web/bookmarks.js';
import * as panel_actions from '../../../web/panel_actions.js';
import { panel_part } from '../../../web/panel_part.js';
import * as speed from '../../../web/speed_box.js';
import * as time_display from '../../../web/time_display.js';
import { open_pop } from '../../../web/pop.js';
import { redraw_views } from '../../../web/redraw_views.js';
import { error_text, toast } from '../../../web/toast.js';
import * as idea from '../../../web/idea_form.js';
import { settings_part } from '../../../web/settings_box.js';
import * as sharing from '../../../web/sharing_section.js';
import { updates_part } from '../../../web/updates.js';
import { read_setting, settings, write_setting } from '../../../web/ui_settings.js';

const modules = {
  add_folder,
  app_version,
  attach_covers,
  book_card,
  call_background,
  call_command,
  collator,
  confirm_box,
  cover_markup,
  error_text,
  file_url,
  group_card,
  is_narrow,
  library_part,
  load_cover,
  look_for_new_books,
  open_pop,
  page_locale,
  pick_folder,
  pick_up_places_again,
  read_setting,
  redraw_views,
  remove_folder,
  settings,
  state,
  toast,
  write_setting,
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
  view_hooks,
  // the book panel, its controls, bookmarks and the speed box
  book_panel,
  bookmarks,
  panel_actions,
  panel_part,
  speed,
  time_display,
};

window.__page_modules = modules;
boot(with_parts(typeof window.__test_parts === 'function' ? window.__test_parts(modules) : {}));
