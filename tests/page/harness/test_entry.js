// The page as the tests start it: the real start-up with the parts a test
// gives (`window.__test_parts(modules)`, members put over the absent parts),
// and the page's shared modules on `window.__page_modules` for the test to
// call. Later pieces add their modules here as they arrive.

import { app_version } from '../../../web/app_version.js';
import { boot } from '../../../web/boot.js';
import { call_background, call_command } from '../../../web/bridge.js';
import { confirm_box } from '../../../web/confirm_box.js';
import { file_url } from '../../../web/file_url.js';
import { is_narrow } from '../../../web/layout.js';
import { collator, page_locale } from '../../../web/locale.js';
import { state } from '../../../web/page_state.js';
import { with_parts } from '../../../web/parts.js';
import { open_pop } from '../../../web/pop.js';
import { error_text, toast } from '../../../web/toast.js';
import { read_setting, settings, write_setting } from '../../../web/ui_settings.js';

const modules = {
  app_version,
  call_background,
  call_command,
  collator,
  confirm_box,
  error_text,
  file_url,
  is_narrow,
  open_pop,
  page_locale,
  read_setting,
  settings,
  state,
  toast,
  write_setting,
};

window.__page_modules = modules;
boot(with_parts(typeof window.__test_parts === 'function' ? window.__test_parts(modules) : {}));
