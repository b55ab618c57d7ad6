// The page's text comparison, put on `window.e2e_locale` for the end-to-end
// suite: the locale the page resolves in the real engine and its collators.

import { collator, page_locale } from '../../../web/core/locale.js';

window.e2e_locale = {
  page_locale,
  sort_texts: (texts) => [...texts].sort(collator({ numeric: true }).compare),
  sort_names: (texts) => [...texts].sort(collator().compare),
};
