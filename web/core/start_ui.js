// The start sequence and the closing hand-shake with the native side.

import { call_command, listen } from './bridge.js';
import { after, every } from './clock.js';
import { draw_frame } from './frame.js';
import { page_parts } from './parts.js';

const PC_POLL_MS = 3000;
const AUTO_CONNECT_MS = 60000;
const FIRST_UPDATE_CHECK_MS = 15000;
const UPDATE_CHECK_MS = 6 * 60 * 60 * 1000;
const QUIT_AFTER_CLOSE_MS = 250;

// The native side asks to close: save the place at once, then quit a moment
// later so the save is stored first. The native side quits by itself after
// 3 s if this never comes.
function on_books_close() {
  page_parts.player.record_place_now();
  after(QUIT_AFTER_CLOSE_MS, () => {
    call_command('quit').catch(() => {});
  });
}

// Every member of `page_parts` logs its own failure and gives undefined in
// its place (parts.js), so one step that fails keeps neither the later steps
// nor the timers from starting: the page then works on with what it has.
export async function start_ui() {
  draw_frame();
  listen('books-close', on_books_close).catch(() => {});
  await page_parts.library.reload_library();
  await page_parts.player.reopen_at_start();
  page_parts.library.poll_scan();
  await page_parts.pc.poll_pc();
  if (await page_parts.pc.joined()) page_parts.pc.start_joined();

  const poll_pc = () => page_parts.pc.poll_pc();
  const auto_connect = () => page_parts.pc.auto_connect();
  const poll_updates = () => page_parts.updates.poll_updates();
  every(PC_POLL_MS, poll_pc);
  auto_connect();
  every(AUTO_CONNECT_MS, auto_connect);
  after(FIRST_UPDATE_CHECK_MS, poll_updates);
  every(UPDATE_CHECK_MS, poll_updates);
}
