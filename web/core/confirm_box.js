// A yes/no question on a pop-up, in place of the web view's confirm (which the
// shell refuses).

import { html, raw } from './escape_html.js';
import { open_pop } from './pop.js';

// `title` and `ok_label` are plain text; `text` is markup whose outside values
// the caller has escaped. Resolves true only when OK is clicked: Escape, a
// press outside the box and another pop-up taking its place all answer false.
export function confirm_box(title, text, ok_label) {
  return new Promise((resolve) => {
    open_pop(
      html`<h3>${title}</h3><p>${raw(text)}</p><div class="btns"><button class="big alt" data-no>CANCEL</button><button class="big" data-yes>${ok_label}</button></div>`,
      (target, close) => {
        if (target.closest('[data-yes]')) {
          resolve(true);
          close();
        } else if (target.closest('[data-no]')) {
          close();
        }
      },
      // Every way out but OK answers false; after OK this changes nothing.
      () => resolve(false),
    );
  });
}
