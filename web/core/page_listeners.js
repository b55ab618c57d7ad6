// Window and document listeners that keep the place safe: a save when the
// page is hidden or unloaded. The other pieces install their own.

export function install_page_listeners(parts) {
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') parts.player.record_place_now();
  });
  window.addEventListener('beforeunload', () => parts.player.record_place_now());
}
