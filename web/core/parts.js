// The page's parts: how a larger piece of the page (library, player, book
// panel, PC, updates, settings) reaches one it may not import, and what the
// pieces plug into the start-up, the keys and the scripting interface. Each
// group is filled by the piece that owns it; until then the group stands
// absent, with a safe default for every member. A piece joins by giving its
// members to `with_parts` in main.js; nothing else changes. A module imports
// what lies below it or in its own folder (see the README); only a call up
// the floors or across to another folder of the same floor, such as the
// player asking the views to draw again, goes through `page_parts`.
//
// No member may throw or reject on purpose. Every member is wrapped so that a
// throw or a rejection is logged and the caller goes on: a view that fails
// never stops the player's step. Members that send commands use
// `call_command` for what a person started and `call_background` for polls,
// cover requests and timed saves.

export function absent_parts() {
  return {
    library: {
      install() {},                    // at script load: the click listener on #app
      reload_library: async () => {},  // at start, first; the start waits for it
      poll_scan() {},                  // at start, after the reopen; not waited for
      render_library() {},             // after every change of the search, and in redraw_views
      show_card_play_state() {},       // on play and pause: the current card's PLAYING / PAUSED badge
      load_cover: async (book) => '',  // the cover URL of a book, "" when it has none
    },
    player: {
      install(audio) {},               // at script load: the element's listeners and the 1 s tick
      install_media_session() {},      // at script load, after the panel's listeners
      reopen_at_start() {},            // at start, once the library is in: the last book, paused
      has_book: () => false,           // whether a book is current (the keys need one)
      record_place_now() {},           // on close, unload and hide: send the place at once
      openBook(book, play) {},
      seekBook(seconds) {},
      bookTime: () => 0,
      skip(seconds) {},
      setSpeed(speed) {},
      chapterJump(step) {},
      toggle_play() {},
    },
    panel: {
      install() {},                    // at script load: the document's input, change and click listeners
      render_panel() {},               // on resize and on entering or leaving the narrow layout, in redraw_views,
                                       //   after the reopen at start, and when a file's length is corrected
      render_tools() {},               // the tools row (speed and sleep labels) after they change
      update_time_display() {},        // the live time texts, on every time update
      show_play_state() {},            // on play, pause and error: the play buttons and the mini bar
      render_mini_bar() {},            // in redraw_views, after the panel
      showBook(book) {},               // a book card, the mini bar, __booksApi
      show_in_panel(book, options) {}, // the book the panel shows from now on (none: the player's), drawn
                                       //   unless options.draw is false: the reopen at start, and the
                                       //   fresh record after a reload (drawn by redraw_views)
      close_panel() {},                // Escape while the body has "side-open"
      bookmark_box() {},               // the B key
    },
    pc: {
      poll_pc: async () => {},         // at start after the scan poll (waited for), then every 3 s
      joined: () => false,             // after that first poll, and by the book panel for its TV button
      start_joined() {},               // when joined then: the PC's book list and a places sync
      auto_connect: async () => {},    // when the timers start, then every 60 s
      play_on_tv(book) {},             // the panel's PLAY ON TV button (shown only while joined)
    },
    updates: {
      poll_updates() {},               // 15 s after the timers start, and every 6 h
    },
    settings: {
      open_settings_box() {},          // the gear button, and after a folder is removed (the new list)
    },
  };
}

// A member that logs its failure and gives undefined in its place: a throw at
// once, or a promise it returns that rejects (that promise resolves to
// undefined instead), so no failure of a piece reaches its caller.
export function guarded(group, name, member) {
  const failed = (e) => {
    console.error(`${group}.${name} failed`, e);
    return undefined;
  };
  return function guarded_member(...args) {
    let result;
    try {
      result = member.apply(this, args);
    } catch (e) {
      return failed(e);
    }
    if (result != null && typeof result.then === 'function') return Promise.resolve(result).catch(failed);
    return result;
  };
}

// `absent_parts()` with the given members put over their groups' defaults,
// every function member guarded.
export function with_parts(given) {
  const parts = absent_parts();
  for (const [group, members] of Object.entries(given || {})) {
    parts[group] = { ...(parts[group] || {}), ...members };
  }
  for (const [group, members] of Object.entries(parts)) {
    for (const [name, member] of Object.entries(members)) {
      if (typeof member === 'function') members[name] = guarded(group, name, member);
    }
  }
  return parts;
}

// The parts the page was booted with, for pieces that call one another. Set
// once by `boot`, before any piece installs itself; until then every member
// is the absent default.
export let page_parts = with_parts({});

export function wire_parts(parts) {
  page_parts = parts;
}
