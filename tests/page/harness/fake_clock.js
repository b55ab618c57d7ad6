// A clock for page tests: replaces a window's timers and time readings, so a
// test steps through 400 ms debounces, 3 s polls and 6 h checks at once.
//
//   const clock = new FakeClock();     // before the page script runs
//   clock.install(window);
//   await clock.advance(3000);         // runs every timer due on the way, in order,
//                                      // letting promise jobs settle after each
//   clock.since_load                   // what performance.now() reads
//   clock.now()                        // what Date.now() reads (epoch + since_load)
//   clock.pending()                    // [{at, every}] of the timers still set

// Lets every promise job and jsdom's queued work run.
export async function settle() {
  for (let i = 0; i < 3; i++) await new Promise((resolve) => setImmediate(resolve));
}

export class FakeClock {
  constructor({ epoch = Date.UTC(2025, 0, 15, 12, 0, 0) } = {}) {
    this.epoch = epoch;
    this.since_load = 0;
    this.timers = new Map();
    this.next_id = 1;
    this.errors = [];  // what timer callbacks threw; a browser would only log it
  }

  now() {
    return this.epoch + this.since_load;
  }

  install(window) {
    const add = (fn, ms, repeat, args) => {
      const id = this.next_id++;
      const delay = Math.max(0, Number(ms) || 0);
      this.timers.set(id, { at: this.since_load + delay, every: repeat ? Math.max(1, delay) : 0, fn, args });
      return id;
    };
    const remove = (id) => {
      this.timers.delete(id);
    };
    window.setTimeout = (fn, ms, ...args) => add(fn, ms, false, args);
    window.setInterval = (fn, ms, ...args) => add(fn, ms, true, args);
    window.clearTimeout = remove;
    window.clearInterval = remove;
    window.Date.now = () => this.now();
    Object.defineProperty(window.performance, 'now', { value: () => this.since_load, configurable: true });
    window.requestAnimationFrame = (fn) => add(() => fn(this.since_load), 16, false, []);
    window.cancelAnimationFrame = remove;
  }

  // A timer of the test itself (a reply that comes later), on the same line of
  // time as the page's timers.
  schedule(ms, fn) {
    const id = this.next_id++;
    this.timers.set(id, { at: this.since_load + Math.max(0, ms), every: 0, fn, args: [] });
    return id;
  }

  pending() {
    return [...this.timers.values()].map(({ at, every }) => ({ at, every }));
  }

  // The earliest timer due at or before `limit`; ties go to the one set first.
  next_due(limit) {
    let found = null;
    for (const [id, timer] of this.timers) {
      if (timer.at > limit) continue;
      if (!found || timer.at < found[1].at) found = [id, timer];
    }
    return found;
  }

  async advance(ms) {
    const target = this.since_load + ms;
    await settle();
    for (;;) {
      const due = this.next_due(target);
      if (!due) break;
      const [id, timer] = due;
      this.since_load = Math.max(this.since_load, timer.at);
      if (timer.every) timer.at += timer.every;
      else this.timers.delete(id);
      try {
        timer.fn(...timer.args);
      } catch (e) {
        this.errors.push(e);
      }
      await settle();
    }
    this.since_load = target;
    await settle();
  }
}
