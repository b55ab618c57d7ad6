// The toast: the page's one line for short messages. One at a time, no queue:
// a new message replaces the shown one and starts its own time.

import { after, cancel } from './clock.js';

const SHOW_MS = 2500;
const WARN_SHOW_MS = 7000;

// Words that make a message a warning, each as a whole word; "not " and "no "
// only when a word follows. Matched anywhere, book titles included.
export const warning_words =
  /\b(can'?t|couldn'?t|isn'?t|doesn'?t|didn'?t|won'?t|wasn'?t|aren'?t|not |no |nothing|failed|error|problem|wrong|first)\b/i;

let toast_timer = null;

export function toast(text, warn = warning_words.test(String(text))) {
  const line = document.getElementById('toast');
  if (!line) return;
  line.textContent = String(text);
  line.classList.add('on');
  line.classList.toggle('warn', !!warn);
  cancel(toast_timer);
  toast_timer = after(warn ? WARN_SHOW_MS : SHOW_MS, () => line.classList.remove('on'));
}

// The text of a failed command or of a thrown error, for a toast.
export function error_text(e) {
  return String((e && e.message) || e);
}
