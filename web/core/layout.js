// The one width limit of the layout: a window 860 px wide or less is narrow.
// The style sheet's media query uses the same number, so both always agree.

export const NARROW_MAX_WIDTH = 860;

export function is_narrow() {
  if (typeof window.matchMedia === 'function') {
    return window.matchMedia(`(max-width: ${NARROW_MAX_WIDTH}px)`).matches;
  }
  return window.innerWidth <= NARROW_MAX_WIDTH;
}
