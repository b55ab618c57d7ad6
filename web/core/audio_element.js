// The player's one audio element, made at script load and never placed in the
// document. Other parts of the page read it through the live `audio` binding.

export let audio = null;

// The element's rate, or 1 while there is no element or no usable rate.
export function playback_rate() {
  const r = audio ? audio.playbackRate : NaN;
  return Number.isFinite(r) && r > 0 ? r : 1;
}

// `volume` is UiSettings `vol`, already checked to lie in 0..1: the element
// throws on anything else, which at script load would stop the whole page.
export function make_audio(volume) {
  const element = new Audio();
  element.preload = 'auto';
  element.preservesPitch = true;
  element.volume = volume;
  audio = element;
  return element;
}
