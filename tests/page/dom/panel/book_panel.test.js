// The book panel: its tree for the book in the player, for another book and
// for a book without chapters; the facts line; the start block; the live time
// texts; the mini bar; a book without a length; hostile texts; and the narrow
// and wide rules of showing and closing it.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { make_book } from '../../harness/books.js';
import { HOSTILE, expect_no_injection, expect_shows, hostile_book } from '../../harness/injection.js';
import { open_panel, place_at, road_book } from '../../harness/panel_page.js';

const PLAYER_IDS = ['chapname', 'chapn', 'cpos', 'cseek', 'cleft', 'bbar', 'bpos', 'bleft',
  'prevch', 'bk', 'pp', 'fw', 'nextch', 'tools', 'spd', 'slp', 'addmk', 'vol'];

test('the panel tree: the book in the player, another book, a book without chapters', async () => {
  const road = road_book();
  const bare = make_book('bare', { title: 'Bare', author: 'Bo', series: 'Bo' });
  const page = await open_panel({ books: [road, bare], progress: { [road.id]: place_at(road, 150) } });
  const { state } = page.m;
  assert.equal(state.current_book.id, road.id, 'the started book reopens at start');
  assert.ok(!page.$('#side').classList.contains('hidden'), 'a wide window shows the reopened book');
  assert.deepEqual(page.ids(), ['sback', 'reveal', ...PLAYER_IDS, 'restart', 'finbtn', 'list']);
  const body = page.$('#side .bk');
  assert.deepEqual([...body.children].map((el) => el.className || el.id),
    ['cover', 'title', 'author', 'series', 'facts', 'chap', 'chapn', 'seek', 'bookbar', 'booktime', 'ctl', 'tools', 'vol',
      'startbtns', 'tabs', 'list']);
  assert.deepEqual(page.$$('#side .top > *').map((el) => el.id || el.className), ['sback', 'grow', 'reveal']);
  assert.equal(page.$('#sback').title, 'Back to the library');
  assert.deepEqual(page.$$('#side .ctl button').map((b) => [b.id, b.className, b.title]), [
    ['prevch', '', 'Previous chapter (Shift+Left)'],
    ['bk', 'skip', 'Back (Left arrow)'],
    ['pp', 'play', 'Play / pause (Space)'],
    ['fw', 'skip', 'Forward (Right arrow)'],
    ['nextch', '', 'Next chapter (Shift+Right)'],
  ]);
  assert.deepEqual(page.$$('#side .ctl .n').map((n) => n.textContent), ['30', '30']);
  assert.deepEqual(page.$$('#tools .tool').map((b) => b.textContent), ['1.0x', 'SLEEP', 'BOOKMARK']);
  assert.deepEqual(page.$$('.tabs button').map((b) => [b.dataset.tab, b.textContent, b.className]),
    [['ch', 'CHAPTERS', 'on'], ['bm', 'BOOKMARKS', '']]);
  assert.deepEqual(page.$$('#list .it').map((r) => [r.dataset.ch, r.className, r.textContent]), [
    ['0', 'it done', '1Opening1:40'],
    ['1', 'it cur', '2The Gate5:00'],
    ['2', 'it', '3The Sea3:20'],
  ], 'the last chapter ends at the book\'s length');
  assert.equal(page.$('#vol').value, '100');
  assert.equal(page.$('#vol').style.getPropertyValue('--p'), '100%');
  assert.ok(page.$('#side .cover img[data-cover]'), 'the cover comes through the cover loader');

  await page.press(`.card[data-id="${bare.id}"]`);
  assert.equal(state.panel_book.id, bare.id);
  assert.deepEqual(page.ids(), ['sback', 'tonow', 'reveal', 'startplay', 'finbtn', 'list']);
  assert.equal(page.text('#side .series'), null, 'a series equal to the author is not shown');
  assert.deepEqual(page.$$('#list > *').map((el) => [el.className, el.textContent]), [['none', 'No chapters.']]);
  assert.equal(page.text('#startplay'), 'PLAY');

  await page.press('#tonow');
  assert.equal(state.panel_book.id, road.id, 'NOW PLAYING shows the book in the player');
  assert.deepEqual(page.errors, []);
});

test('the facts line', async () => {
  const rows = [
    ['one file, no chapters', make_book('a', { dur: 3720 }), null, '1h 2m'],
    ['several files', make_book('b', { files: road_book().files }), null, '10m · 2 parts'],
    ['user chapters win over files; evenly spread ones do not count', road_book({
      chapters: [...road_book().chapters, { t: 500, title: 'x', file: 1, auto: true }],
    }), null, '10m · 3 chapters'],
    ['one user chapter', make_book('c', { chapters: [{ t: 0, title: 'a', file: 0, auto: false }] }), null, '10m · 1 chapter'],
    ['heard', make_book('d'), { heard: 125 }, '10m · listened 2m'],
    ['heard 0', make_book('e'), { heard: 0 }, '10m'],
    ['one copy left out', make_book('f', { hidden_copies: 1 }), null, '10m · 1 second copies left out'],
    ['copies and heard', make_book('g', { hidden_copies: 3 }), { heard: 3600 }, '10m · listened 1h 0m · 3 second copies left out'],
  ];
  const progress = {};
  for (const [, book, extra] of rows) if (extra) progress[book.id] = place_at(book, 0, extra);
  const page = await open_panel({ books: rows.map((r) => r[1]), progress, storage: { 'books.last': '"none"' } });
  for (const [name, book, , want] of rows) {
    page.m.book_panel.showBook(page.book(book.id));
    assert.equal(page.text('#side .facts'), want, name);
  }
});

test('the start block: PLAY, CONTINUE with the place line, LISTEN AGAIN', async () => {
  const books = ['fresh', 'early', 'marked', 'half', 'done'].map((key) => road_book({ id: `/lib/${key}`, title: key }));
  const playing = make_book('playing');
  const [fresh, early, marked, half, done] = books;
  const progress = {
    [early.id]: place_at(early, 5),
    [marked.id]: place_at(marked, 0, { marks: [{ rel: 'Disc 1.mp3', t: 1, note: '', at: 1 }] }),
    [half.id]: place_at(half, 450),
    [done.id]: place_at(done, 590, { fin: true }),
  };
  const page = await open_panel({ books: [...books, playing], progress, storage: { 'books.last': '"/lib/playing"' } });
  const rows = [
    [fresh, 'PLAY', null, 'MARK FINISHED', false],
    [early, 'PLAY', null, 'MARK FINISHED', false],
    [marked, 'CONTINUE · 10m LEFT', 'Opening · 0:00 of 10:00', 'MARK FINISHED', true],
    [half, 'CONTINUE · 3m LEFT', 'The Sea · 7:30 of 10:00', 'MARK FINISHED', true],
    [done, 'LISTEN AGAIN', null, 'MARK NOT FINISHED', true],
  ];
  for (const [book, label, line, fin, started] of rows) {
    page.m.book_panel.showBook(page.book(book.id));
    assert.equal(page.text('#startplay'), label, book.title);
    assert.equal(page.text('.startbtns .facts'), line, book.title);
    assert.equal(page.text('#finbtn'), fin, book.title);
    assert.equal(!!page.$('#restart'), started, book.title);
    assert.equal(page.$$('#list .it.cur').length, started ? 1 : 0, book.title);
  }
  page.m.state.panel_tab = 'bm';
  page.m.book_panel.showBook(page.book(marked.id));
  assert.equal(page.text('[data-tab="bm"]'), 'BOOKMARKS (1)');
  assert.equal(page.m.state.panel_tab, 'ch', 'showing a book goes back to its chapters');
});

test('the live texts: written only when they change; the slider left alone while dragged', async () => {
  const road = road_book();
  const page = await open_panel({ progress: { [road.id]: place_at(road, 150) } });
  page.audio.loaded({ duration: 300 });
  page.audio.currentTime = 150;
  page.audio.fire('timeupdate');
  const texts = () => Object.fromEntries(['chapname', 'chapn', 'cpos', 'cleft', 'bpos', 'bleft'].map((id) => [id, page.text('#' + id)]));
  assert.deepEqual(texts(), {
    chapname: 'The Gate', chapn: 'Chapter 2 of 3', cpos: '0:50', cleft: '-4:10', bpos: '2:30 of 10:00 · 25%', bleft: '8m left',
  });
  assert.equal(Math.round(page.$('#cseek').value), 167, '50 of 300 s into the chapter');
  assert.match(page.$('#cseek').style.getPropertyValue('--p'), /^16\.66+\d*%$/);
  assert.equal(page.$('#bbar').style.width, '25.00%');

  page.audio.currentTime = 150.5;
  page.audio.fire('timeupdate');
  const writes = [];
  const watch = new page.window.MutationObserver((list) => writes.push(...list.map((m) => m.target.id || m.target.parentNode.id)));
  for (const id of ['chapname', 'chapn', 'cpos', 'cleft', 'bpos', 'bleft']) {
    watch.observe(page.$('#' + id), { childList: true, characterData: true, subtree: true });
  }
  page.audio.currentTime = 150.9;
  page.audio.fire('timeupdate');
  await page.settle();
  assert.deepEqual(writes, [], 'nothing changed to the second');
  page.audio.currentTime = 151.6;
  page.audio.fire('timeupdate');
  await page.settle();
  assert.deepEqual([...new Set(writes)].sort(), ['bpos', 'cleft', 'cpos'], 'the minutes left stay');
  watch.disconnect();

  page.m.player.setSpeed(1.5);
  assert.equal(page.text('#bleft'), '5m left at 1.5x');
  assert.equal(page.text('#cleft'), '-2:45');
  assert.equal(page.text('#spd'), '1.5x', 'the speed tool follows');

  const slider = page.$('#cseek');
  slider.value = '500';
  slider.dispatchEvent(new page.window.Event('input', { bubbles: true }));
  assert.equal(page.text('#cpos'), '2:30', 'the thumb points half way into the 300 s chapter');
  assert.equal(slider.style.getPropertyValue('--p'), '50%');
  assert.equal(page.m.place.bookTime(), 151.6, 'nothing is sought while dragging');
  page.audio.currentTime = 160;
  page.audio.fire('timeupdate');
  assert.equal(slider.value, '500', 'the time display leaves the held slider alone');

  const release = [[1000, 399.5, 'the right end lands half a second before the chapter\'s end'], [0, 100, 'the left end at its start']];
  for (const [value, want, what] of release) {
    page.m.player.seekBook(150);
    slider.value = String(value);
    slider.dispatchEvent(new page.window.Event('input', { bubbles: true }));
    slider.dispatchEvent(new page.window.Event('change', { bubbles: true }));
    assert.equal(page.m.place.bookTime(), want, what);
    assert.equal(page.m.time_display.display.seek_dragging, false);
  }
  page.$('#cseek').dispatchEvent(new page.window.Event('input', { bubbles: true }));
  page.m.book_panel.render_panel();
  page.audio.loaded({ duration: 300 });
  page.audio.currentTime = 250;
  page.audio.fire('timeupdate');
  assert.equal(Math.round(page.$('#cseek').value), 500, 'a slider drawn anew is not held, though the old one sent no change');
  assert.deepEqual(page.errors, []);
});

test('a book without a usable length reads 0% and empty bars, never Infinity or NaN', async () => {
  for (const dur of [0, -5, null, Infinity, NaN]) {
    const book = make_book('x', { dur, files: [{ path: '/lib/x/1.mp3', rel: '1.mp3', size: 1, start: 0 }] });
    const page = await open_panel({ books: [book], storage: { 'books.last': '"/lib/x"' } });
    page.audio.loaded({ duration: NaN });
    page.audio.currentTime = 12;
    page.audio.fire('timeupdate');
    assert.equal(page.text('#bpos'), '0:12 of 0:00 · 0%', `dur ${dur}`);
    assert.equal(page.$('#bbar').style.width, '0.00%', `dur ${dur}`);
    assert.equal(page.$('#mpbar').style.width, '0.00%', `dur ${dur}`);
    assert.equal(page.text('#side .facts'), '0m', `dur ${dur}`);
    assert.ok(!/Infinity|NaN/.test(page.$('#app').textContent), `dur ${dur}: ${page.$('#side').textContent}`);
  }
});

test('the mini bar: the book, its chapter, the play state; empty without a book', async () => {
  const road = road_book();
  const page = await open_panel({ progress: { [road.id]: place_at(road, 410) }, width: 700, storage: { 'books.smart': 'false' } });
  const mini = page.$('#mini');
  assert.equal(mini.querySelector('.tt').firstChild.textContent, 'Lantern Road');
  assert.equal(mini.querySelector('.tt .a').textContent, 'The Sea');
  // The style sheet holds each line to one line through `.mini .tt > *`: bare
  // text would wrap and grow the bar.
  assert.deepEqual([...mini.querySelector('.tt').childNodes].map((n) => n.nodeType), [1, 1], 'each line is an element');
  assert.deepEqual([...mini.querySelectorAll('button')].map((b) => b.className), ['skipb mback', 'mplay']);
  assert.ok(mini.querySelector('img[data-cover]'));
  assert.equal(mini.firstElementChild.getAttribute('style'),
    'position:relative;width:44px;height:44px;border-radius:6px;overflow:hidden;flex:none');
  assert.equal(page.$('#mpbar').style.width, '68.33%');
  const icon = () => mini.querySelector('.mplay path').getAttribute('d');
  const paused_icon = icon();
  await page.press('#mini .mplay');
  assert.equal(page.audio.paused, false);
  assert.notEqual(icon(), paused_icon, 'the play button shows pause while playing');
  assert.equal(page.$('#mpbar').style.width, '68.33%', 'a redraw keeps the line');

  const empty = await open_panel({ storage: { 'books.last': '"none"' } });
  assert.equal(empty.$('#mini').innerHTML, '');
  assert.ok(empty.$('#side').classList.contains('hidden'), 'no book: no panel');
});

test('narrow and wide: showing, closing and resizing', async () => {
  const road = road_book();
  const other = make_book('other', { title: 'Other' });
  const page = await open_panel({ books: [road, other], progress: { [road.id]: place_at(road, 150) }, width: 860 });
  const { state } = page.m;
  const side = page.$('#side');
  const body = page.document.body.classList;
  assert.ok(side.classList.contains('hidden'), 'a narrow window starts with the panel closed');
  assert.ok(body.contains('has-book') && !body.contains('side-open'));
  await page.press(`.card[data-id="${other.id}"]`);
  assert.ok(body.contains('side-open') && !side.classList.contains('hidden'));
  await page.key('Escape', { target: page.document.body });
  assert.ok(!body.contains('side-open') && side.classList.contains('hidden'));
  assert.equal(state.panel_book.id, other.id, 'closing a narrow panel keeps its book');
  await page.resize(861);
  assert.ok(!side.classList.contains('hidden'), 'widening shows the panel\'s book');
  assert.equal(page.text('#side .title'), 'Other');
  await page.press('#sback');
  assert.equal(state.panel_book.id, road.id, 'closing a wide panel goes back to the book in the player');
  assert.equal(page.text('#side .title'), 'Lantern Road');
  await page.resize(860);
  assert.ok(side.classList.contains('hidden'), 'narrowing without an open panel hides it');
  await page.press('#mini .tt');
  assert.ok(body.contains('side-open') && !side.classList.contains('hidden'), 'the mini bar opens the book in the player');
  assert.deepEqual(page.errors, []);
});

test('hostile titles, chapter titles and notes reach the panel, the list and the mini bar as text', async () => {
  const book = hostile_book();
  const note = `<b onclick="x()">${HOSTILE.title}</b>`;
  const progress = { [book.id]: place_at(book, 60, { marks: [{ rel: book.files[0].rel, t: 30, note, at: 1 }] }) };
  const page = await open_panel({ books: [book], progress });
  page.audio.loaded({ duration: 600 });
  expect_shows(page.$('#side .title'), HOSTILE.title);
  expect_shows(page.$('#side .author'), HOSTILE.title);
  expect_shows(page.$('#list .tt'), HOSTILE.title);
  expect_shows(page.$('#chapname'), HOSTILE.title);
  expect_shows(page.$('#mini .tt'), HOSTILE.title);
  await page.press('[data-tab="bm"]');
  expect_shows(page.$('#list .tt'), HOSTILE.title);
  expect_shows(page.$('#list .tt small'), note);
  await page.key('b', { target: page.document.body });
  expect_shows(page.$('.pop p'), HOSTILE.title);
  await page.key('Escape', { target: page.$('#mknote') });
  page.m.state.panel_tab = 'ch';
  page.m.state.current_book = null;
  page.m.book_panel.render_panel();
  await page.press('#restart');
  expect_shows(page.$('.pop p b'), HOSTILE.title);
  expect_no_injection(page);
  assert.deepEqual(page.errors, []);
});

test('names from files and tags in the panel are isolated from the text beside them', async () => {
  const name = 'evil\u202egnp.mp3';
  const road = road_book({ title: `${name} Book`, author: `Ann ${name}`, series: `Saga ${name}` });
  road.chapters[1].title = name;
  const page = await open_panel({ books: [road], progress: { [road.id]: place_at(road, 150) } });
  const isolated = (selector, text) => {
    const bdi = page.$(`${selector} bdi`);
    assert.ok(bdi, `${selector}: the name is isolated`);
    assert.equal(bdi.textContent, text, selector);
  };
  isolated('#side .bk .title', `${name} Book`);
  isolated('#side .bk .author', `Ann ${name}`);
  isolated('#side .bk .series', `Saga ${name}`);
  const row = page.$$('#side .list [data-ch] .tt').find((t) => t.textContent === name);
  assert.ok(row && row.querySelector('bdi'), 'the chapter title in the list');
  assert.deepEqual(page.errors, []);
});
