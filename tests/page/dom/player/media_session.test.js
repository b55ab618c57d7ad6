// The media session through a fake navigator.mediaSession: metadata, the
// playback state and the six actions.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { one_file_book, open_player, two_file_book } from '../../harness/player_page.js';
import { plain } from '../../harness/page.js';

// A media session that refuses the actions in `refuse`, as a platform may.
function fake_session(refuse = []) {
  const session = { metadata: null, playbackState: 'none', handlers: {}, set_count: 0 };
  return {
    session,
    setup(window) {
      window.MediaMetadata = class {
        constructor(init) {
          Object.assign(this, init);
          session.set_count += 1;
        }
      };
      const ms = {
        set metadata(m) { session.metadata = m; },
        get metadata() { return session.metadata; },
        set playbackState(s) { session.playbackState = s; },
        setActionHandler(action, handler) {
          if (refuse.includes(action)) throw new window.TypeError(`no ${action}`);
          session.handlers[action] = handler;
        },
      };
      Object.defineProperty(window.navigator, 'mediaSession', { value: ms, configurable: true });
    },
  };
}


test('metadata: chapter title (the book title for an empty one), author, album and one 512x512 cover', async () => {
  const { session, setup } = fake_session(['seekforward']);
  const page = await open_player({ setup, books: [two_file_book(), one_file_book('b')] });
  page.m.page_parts.library.load_cover = async (book) => (book.id === 'a' ? 'http://127.0.0.1/cover/a.jpg' : '');
  page.m.player.openBook(page.book('a'), false);
  page.audio.loaded({ duration: 100 });
  await page.settle();
  assert.deepEqual(plain(session.metadata), {
    title: 'One', artist: 'Ann Vale', album: 'Lantern Road',
    artwork: [{ src: 'http://127.0.0.1/cover/a.jpg', sizes: '512x512' }],
  });
  page.audio.currentTime = 49.8;   // within 0.25 s of the untitled chapter
  page.audio.fire('timeupdate');
  await page.settle();
  assert.equal(session.metadata.title, 'Lantern Road');
  const count = session.set_count;
  page.audio.fire('timeupdate');
  await page.settle();
  assert.equal(session.set_count, count, 'no rebuild while the chapter stays');
  page.m.player.openBook(page.book('b'), false);
  await page.settle();
  assert.deepEqual(plain(session.metadata), { title: 'Book b', artist: '', album: 'Book b', artwork: [] });
  assert.deepEqual(Object.keys(session.handlers).sort(), ['nexttrack', 'pause', 'play', 'previoustrack', 'seekbackward']);
});

test('a cover answer for a book no longer current is dropped', async () => {
  const { session, setup } = fake_session();
  const page = await open_player({ setup, books: [two_file_book(), one_file_book('b')] });
  const waiting = [];
  page.m.page_parts.library.load_cover = (book) => new Promise((resolve) => waiting.push([book.id, resolve]));
  page.m.player.openBook(page.book('a'), false);
  page.m.player.openBook(page.book('b'), false);
  await page.settle();
  waiting.find(([id]) => id === 'b')[1]('http://127.0.0.1/cover/b.jpg');
  await page.settle();
  waiting.find(([id]) => id === 'a')[1]('http://127.0.0.1/cover/a.jpg');
  await page.settle();
  assert.equal(session.metadata.album, 'Book b');
  assert.equal(session.metadata.artwork[0].src, 'http://127.0.0.1/cover/b.jpg');
});

test('playback state follows play and pause; opening paused shows paused', async () => {
  const { session, setup } = fake_session();
  const page = await open_player({ setup });
  page.m.player.openBook(page.book('a'), false);
  assert.equal(session.playbackState, 'paused');
  page.audio.play();
  assert.equal(session.playbackState, 'playing');
  page.audio.pause();
  assert.equal(session.playbackState, 'paused');
});

test('the actions drive the player by the settings; with no book they do nothing', async () => {
  const { session, setup } = fake_session();
  const page = await open_player({ setup, storage: { 'books.back': '15', 'books.fwd': '45', 'books.smart': 'false' } });
  const act = async (name, details = {}) => {
    session.handlers[name]({ action: name, ...details });
    await page.settle();
  };
  await act('play');
  await act('nexttrack');
  assert.equal(page.audio.paused, true);
  assert.equal(page.m.state.current_book, null);

  page.m.player.openBook(page.book('a'), false);
  page.audio.loaded({ duration: 100 });
  page.m.player.seekBook(52);
  await act('previoustrack');
  assert.equal(page.m.place.bookTime(), 0, '2 s into a chapter: the one before');
  page.m.player.seekBook(60);
  await act('previoustrack');
  assert.equal(page.m.place.bookTime(), 50, '10 s into it: its start');
  await act('seekforward', { seekOffset: 1 });
  assert.equal(page.m.place.bookTime(), 95);
  await act('seekbackward', { seekOffset: 1 });
  assert.equal(page.m.place.bookTime(), 80);
  await act('nexttrack');
  assert.equal(page.m.state.file_index, 1);
  await act('play');
  assert.equal(page.audio.paused, false);
  await act('pause');
  assert.equal(page.audio.paused, true);
});

test('a cover answer that comes after a library reload still sets the book\'s metadata', async () => {
  const { session, setup } = fake_session();
  const page = await open_player({ setup });
  const waiting = [];
  page.m.page_parts.library.load_cover = (book) => new Promise((resolve) => waiting.push(resolve));
  page.m.player.openBook(page.book('a'), false);
  await page.m.page_parts.library.reload_library();   // the current book's record is now a new object
  await page.settle();
  assert.notEqual(page.m.state.current_book, null);
  waiting[0]('http://127.0.0.1/cover/a.jpg');
  await page.settle();
  assert.ok(session.metadata, 'the metadata is set');
  assert.equal(session.metadata.album, 'Lantern Road');
  assert.equal(session.metadata.artwork[0].src, 'http://127.0.0.1/cover/a.jpg');
});
