// The page's one clock. Every timer and every reading of the time goes through
// here, so that tests can step time through debounces, polls and long waits by
// replacing the window's timer functions before the page script runs.
// Times: `now` is milliseconds since 1970-01-01 UTC; `since_load` is the
// high-resolution clock, milliseconds since the page loaded.

export const now = () => Date.now();

export const since_load = () => performance.now();

// One call of `fn` after `ms`; the handle goes to `cancel`.
export const after = (ms, fn) => setTimeout(fn, ms);

// `fn` every `ms` until cancelled.
export const every = (ms, fn) => setInterval(fn, ms);

export function cancel(handle) {
  if (handle == null) return;
  clearTimeout(handle);
  clearInterval(handle);
}

// One call of `fn` at the next animation frame.
export const on_frame = (fn) => requestAnimationFrame(fn);
