// Which rows of a long panel list (chapters, bookmarks) go into the document:
// those in or near the part of the panel in view, with spacers of the height
// of the rows left out above and below. Pure functions; the arithmetic of
// rows is row_window.js's.

import { items_in_span, range_holds, span_of } from '../core/row_window.js';

// A row's height until the engine has measured one: 8 px padding above and
// below, a 13 px line and the 1 px border.
export const ROW_ESTIMATE = 35;

// The span of the list to draw, in pixels from the list's top, for a
// scroller `height` high whose top lies `scrolled` pixels below the list's
// top (less than 0 while the list starts lower down): the part in view, no
// further down than the list's end (`length`) allows, and `margin` window
// heights on either side.
export const list_span = (scrolled, height, length, margin) =>
  span_of(Math.min(scrolled, length - height), height, margin);

// The rows [first, end) that meet the span, and the heights of the rows
// before and after them. One row under another, with no gap between: the
// spacers take no place of their own.
export const rows_in_view = (count, row_height, span) =>
  items_in_span(count, { cols: 1, pitch: row_height, gap: 0 }, span);

// Whether the rows drawn hold every row the span needs.
export const rows_cover = (drawn, needed) => needed.first >= needed.end || range_holds(drawn, needed);
