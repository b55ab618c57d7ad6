// A fake of the page's audio element for jsdom, which plays nothing. Installed
// as the window's Audio; every element the page makes is kept in `made`.
//
// What the page sees: src, preload, currentTime, duration (NaN until loaded),
// paused, ended, playbackRate, defaultPlaybackRate, preservesPitch, volume
// (throws outside 0..1 as the engine does), readyState, error, play() (a
// promise; refused while `refuse_play` is set), pause(), load(), events.
//
// What the test drives: loaded({duration}) fires loadedmetadata,
// durationchange and canplay; end() fires pause then ended, as the engine does
// at the end of a file; fail(code) fires error and, as the engine does, leaves
// `paused` as it was; fire(type) any other event. With `hold_play` set, play()
// gives a promise that never settles by itself, as the engine's may after a
// seek while paused: pause() and a new source reject it with an AbortError.
// A new src (or removeAttribute('src')) clears `error`, as the engine's load does.

export function install_fake_audio(window) {
  const made = [];

  class FakeAudio extends window.EventTarget {
    constructor(src) {
      super();
      this.src_value = src === undefined ? '' : String(src);
      this.preload = '';
      this.currentTime = 0;
      this.duration = NaN;
      this.paused = true;
      this.ended = false;
      this.playbackRate = 1;
      this.defaultPlaybackRate = 1;
      this.preservesPitch = true;
      this.readyState = 0;
      this.error = null;
      this.refuse_play = null;  // a text: play() rejects with NotAllowedError
      this.hold_play = false;
      this.held_plays = [];
      this.volume_value = 1;
      made.push(this);
    }

    get src() {
      return this.src_value;
    }

    set src(value) {
      this.src_value = String(value);
      this.error = null;
      this.abort_held_plays();
    }

    removeAttribute(name) {
      if (name === 'src') this.src = '';
    }

    abort_held_plays() {
      const held = this.held_plays;
      this.held_plays = [];
      for (const reject of held) reject(new window.DOMException('The operation was aborted.', 'AbortError'));
    }

    get volume() {
      return this.volume_value;
    }

    set volume(value) {
      const v = Number(value);
      if (!Number.isFinite(v)) throw new window.TypeError('The provided value is non-finite');
      if (v < 0 || v > 1) throw new window.DOMException('The index is not in the allowed range.', 'IndexSizeError');
      this.volume_value = v;
      this.fire('volumechange');
    }

    play() {
      if (this.refuse_play) {
        return window.Promise.reject(new window.DOMException(this.refuse_play, 'NotAllowedError'));
      }
      if (this.paused) {
        this.paused = false;
        this.ended = false;
        this.fire('play');
        this.fire('playing');
      }
      if (this.hold_play) return new window.Promise((resolve, reject) => this.held_plays.push(reject));
      return window.Promise.resolve();
    }

    pause() {
      this.abort_held_plays();
      if (this.paused) return;
      this.paused = true;
      this.fire('pause');
    }

    load() {
      this.readyState = 0;
      this.duration = NaN;
    }

    fire(type) {
      this.dispatchEvent(new window.Event(type));
    }

    loaded({ duration } = {}) {
      this.duration = duration === undefined ? this.duration : duration;
      this.readyState = 4;
      this.fire('loadedmetadata');
      this.fire('durationchange');
      this.fire('canplay');
    }

    end() {
      this.currentTime = Number.isFinite(this.duration) ? this.duration : this.currentTime;
      this.paused = true;
      this.ended = true;
      this.fire('pause');
      this.fire('ended');
    }

    fail(code = 4) {
      this.error = { code };
      this.fire('error');
    }
  }

  window.Audio = FakeAudio;
  return made;
}
