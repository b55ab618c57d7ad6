// The arithmetic of drawing a long run of items only near the window. The
// items stand `cols` to a row, one row every `pitch` pixels from the run's
// top; the last `gap` pixels of a pitch are the space after a row, which the
// last row has not. For a span of pixels: the items whose rows it meets, the
// heights standing in for the rows left out, and where an item's row starts.
// Pure functions, for the library's card grids and the panel's lists.

// The span [from, to) of the content to draw, in pixels: the window of
// `height` from scroll position `top`, and `margin` window heights on either
// side.
export const span_of = (top, height, margin) =>
  ({ from: Math.max(0, top - margin * height), to: top + height + margin * height });

// The rows that `count` items take.
export const row_count = (count, rows) => Math.ceil(count / rows.cols);

// The height of `n` rows, from the first one's top to the last one's bottom.
// A spacer of that height standing for them in a grid takes a row of its own,
// and the grid puts the gap after it.
export const rows_height = (n, rows) => (n > 0 ? n * rows.pitch - rows.gap : 0);

// The height of the rows of `count` items.
export const run_height = (count, rows) => rows_height(row_count(count, rows), rows);

// The items [first, end) of `count` in whole rows that meet the span (pixels
// from the run's top), and `before` and `after`, the heights of the rows left
// out above and below.
export function items_in_span(count, rows, span) {
  const total = row_count(count, rows);
  const clamp = (r) => Math.max(0, Math.min(total, r));
  const first_row = clamp(Math.floor(span.from / rows.pitch));
  const end_row = Math.max(first_row, clamp(Math.ceil(span.to / rows.pitch)));
  return {
    first: Math.min(count, first_row * rows.cols),
    end: Math.min(count, end_row * rows.cols),
    before: rows_height(first_row, rows),
    after: rows_height(total - end_row, rows),
  };
}

// Where the row of item `index` starts, from the run's top.
export const row_top = (index, rows) => Math.floor(index / rows.cols) * rows.pitch;

// The first item of the row at `y` (from the run's top, not above it); below
// the last row, the last row's. The run has at least one item.
export const row_start_at = (count, rows, y) =>
  Math.min(row_count(count, rows) - 1, Math.floor(y / rows.pitch)) * rows.cols;

// Whether the items drawn, [first, end), hold all those needed.
export const range_holds = (drawn, needed) => drawn.first <= needed.first && drawn.end >= needed.end;
