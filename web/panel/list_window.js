// Which rows of a long panel list (chapters, bookmarks) go into the document:
// those in or near the part of the panel in view, with spacers of the height
// of the rows left out above and below. Pure functions.

// A row's height until the engine has measured one: 8 px padding above and
// below, a 13 px line and the 1 px border.
export const ROW_ESTIMATE = 35;

// The rows [first, end) that meet the span (pixels from the list's top), and
// the heights of the rows before and after them.
export function rows_in_view(count, row_height, span) {
  const clamp = (r) => Math.max(0, Math.min(count, r));
  const first = clamp(Math.floor(span.from / row_height));
  const end = Math.max(first, clamp(Math.ceil(span.to / row_height)));
  return { first, end, before: first * row_height, after: (count - end) * row_height };
}

// Whether the rows drawn hold every row the span needs.
export const rows_cover = (drawn, needed) =>
  needed.first >= needed.end || (drawn.first <= needed.first && drawn.end >= needed.end);
