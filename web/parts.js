// What the page's larger pieces plug into the start-up, the keys and the
// scripting interface. Each group is filled by the piece that owns it; until
// then a group stands absent, with the safe default of every member. A piece
// replaces its whole group in main.js; nothing else changes.
//
// Members that send commands use `call_command` for what a person started and
// `call_background` for polls, cover requests and timed saves.

export function absent_parts() {
  return {
    library: {
      install() {},                    // script load: the click listener on #app
      reload_library: async () => {},  // start step 3, waited for; never rejects
      poll_scan() {},                  // start step 6, not waited for
      render_library() {},             // every search change
    },
    player: {
      install(audio) {},               // script load: the element's listeners and the 1 s tick
      install_media_session() {},      // script load, after the panel's listeners
      reopen_at_start() {},            // start steps 4 and 5, after the library is in
      has_book: () => false,           // whether a book is current
      record_place_now() {},           // close, unload and hide: send the place at once
      openBook(book, play) {},
      seekBook(seconds) {},
      bookTime: () => 0,
      skip(seconds) {},
      setSpeed(speed) {},
      chapterJump(step) {},
      toggle_play() {},
    },
    panel: {
      install() {},                    // script load: the document's input, change and click listeners
      render_panel() {},               // every window resize
      showBook(book) {},
      close_panel() {},
      bookmark_box() {},
    },
    pc: {
      poll_pc: async () => {},         // start step 7 (waited for), then every 3 s
      joined: () => false,             // start step 8 asks it after the first poll
      start_joined() {},               // start step 8: the PC's book list and a places sync
      auto_connect() {},               // at start step 9, then every 60 s
    },
    updates: {
      poll_updates() {},               // 15 s after start step 9, and every 6 h
    },
    settings: {
      open_settings_box() {},          // the gear button
    },
  };
}

// `absent_parts()` with the given groups' members put over it.
export function with_parts(given) {
  const parts = absent_parts();
  for (const [group, members] of Object.entries(given || {})) {
    parts[group] = { ...(parts[group] || {}), ...members };
  }
  return parts;
}
