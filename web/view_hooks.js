// What the player asks of the views it does not own: the library view, the
// book panel, the mini player bar and the cover cache. The pieces that draw
// those views put their functions here when the page script loads; until then
// each stands as a function that does nothing, so the player works alone.

export const view_hooks = {
  redraw_views() {},         // the library view, the book panel and the mini bar
  render_panel() {},         // the book panel
  render_tools() {},         // the panel's tools row (speed and sleep labels)
  update_time_display() {},  // the live time texts
  show_play_state() {},      // play buttons and the PLAYING / PAUSED badge
  load_cover: async (book) => '',  // the cover URL of a book, "" when it has none
  // The key under which two titles name the same book (the search's rules).
  title_match_key: (title) => String(title || '').trim().toLowerCase(),
};

// Calls one view hook; a view that throws must not stop the player's step.
export function redraw(name, ...args) {
  try {
    return view_hooks[name](...args);
  } catch (e) {
    console.error(`view: ${name} failed`, e);
    return undefined;
  }
}
