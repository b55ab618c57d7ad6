// The one width limit of the layout: a window 860 px wide or less is narrow.
// The style sheet's media query uses the same number, so both always agree.
//
// The engine re-evaluates media queries in the redraw after a resize; the
// window's resize event may come before that, after it, or be merged away.
// So the page follows the query's own "change" as well as resize events.

export const NARROW_MAX_WIDTH = 860;

const NARROW_QUERY = `(max-width: ${NARROW_MAX_WIDTH}px)`;

export function is_narrow() {
  if (typeof window.matchMedia === 'function') return window.matchMedia(NARROW_QUERY).matches;
  return window.innerWidth <= NARROW_MAX_WIDTH;
}

// Runs `fn` whenever the narrow query's answer flips; nothing without matchMedia.
export function on_narrow_change(fn) {
  if (typeof window.matchMedia !== 'function') return;
  const list = window.matchMedia(NARROW_QUERY);
  if (list && typeof list.addEventListener === 'function') list.addEventListener('change', fn);
  else if (list && typeof list.addListener === 'function') list.addListener(fn);
}
