// The settings box through the fake bridge: its content in order, paths shown
// literally, the jump lengths and smart rewind stored at once, the click
// dispatch of every control, the about line, and the place-sharing section
// with its two buttons.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { make_book } from '../../harness/books.js';
import { fail, held } from '../../harness/fake_bridge.js';
import { expect_no_injection, HOSTILE } from '../../harness/injection.js';
import { open_page } from '../../harness/page.js';

const stored = (page, key) => page.window.localStorage.getItem(key);

// A page whose gear opens the real settings box over the real library, with
// a player stand-in that logs the keys' jumps. The start's PC poll and join
// attempts stand still; the box's own buttons reach the real PC piece.
async function settings_page({ answers = {}, storage = {}, books = [] } = {}) {
  const log = [];
  const page = await open_page({
    storage,
    answers: { library: books, roots: ['/lib'], ...answers },
    parts: (m) => ({
      library: m.library_part,
      settings: m.settings_part,
      player: { has_book: () => true, skip: (seconds) => log.push(`skip ${seconds}`) },
      pc: { poll_pc: async () => {}, auto_connect: async () => {} },
    }),
  });
  page.bridge.reset();
  log.length = 0;
  const open = async () => {
    await page.press('#gear');
    await page.settle();
    return page.$('.pop');
  };
  return { page, log, open };
}

// Each direct child of the box as "tag.class#id: text".
function outline(box) {
  return [...box.children].map((el) => {
    const name = el.tagName.toLowerCase() + (el.className ? '.' + el.className : '') + (el.id ? '#' + el.id : '');
    return `${name}: ${el.textContent}`;
  });
}

test('the box: every part in order with its exact texts', async () => {
  const { page, open } = await settings_page({
    books: [make_book('a', { sabp: ['/lib/a/position.sabp.dat'] }), make_book('b', { sabp: ['/x', '/y'] }), make_book('c')],
  });
  const box = await open();
  assert.deepEqual(page.bridge.names().filter((n) => n !== 'plugin:app|version'), ['roots']);
  assert.deepEqual(outline(box), [
    'h3: SETTINGS',
    'div.sec: LIBRARY FOLDERS',
    'div.folder: /libREMOVE',
    'div.btns: + ADD FOLDERLOOK FOR NEW BOOKS',
    'div.sec: PLACES WITH YOUR PHONE',
    "p: Listen on the phone, carry on here (and the other way round). This happens by itself while TAVRO KEL is open on this PC - TAVRO KEL isn't answering right now.",
    'div.btns: CONNECT NOW',
    'div.sec: BUTTONS',
    'div.opt: Back button jumps5 s10 s15 s20 s30 s45 s60 s\u00a0Forward5 s10 s15 s20 s30 s45 s60 s',
    'label.opt: Smart rewind: after a pause, go back a few seconds (more after a long pause)',
    'div.sec: SMART AUDIOBOOK PLAYER',
    'p: 2 books have places saved by Smart AudioBook Player. They were picked up when the books were first found.',
    'div.btns: PICK THEM UP AGAIN',
    'div.sec: KEYS',
    'div.keys: Space play / pauseLeft / Right back / forwardShift + Left / Right chapter[ and ] slower / fasterB bookmarkCtrl + F search',
    'div.sec: HELP',
    'div.btns: USER MANUALCHECK FOR UPDATESSEND AN IDEA',
    'div.btns: DONE',
    'p#about: TAVRO Books 0.1.36',
  ]);
  assert.deepEqual(page.$$('.keys b').map((b) => b.textContent),
    ['Space', 'Left / Right', 'Shift + Left / Right', '[ and ]', 'B', 'Ctrl + F']);
  assert.deepEqual(page.$$('.pop button').map((b) => [...b.attributes].map((a) => a.name).filter((n) => n.startsWith('data-'))),
    [['data-rm'], ['data-add'], ['data-rescan'], ['data-pcjoin'], ['data-sabp'], ['data-man'], ['data-upd'], ['data-idea'], ['data-close']]);
  assert.deepEqual(page.$$('#o-back option').map((o) => o.value), ['5', '10', '15', '20', '30', '45', '60']);
  assert.equal(page.$('#o-back').value, '30');
  assert.equal(page.$('#o-fwd').value, '30');
  assert.equal(page.$('#o-smart').checked, true);
  assert.equal(page.$('#about').getAttribute('style'), 'font-size:11px;margin-top:10px');
  assert.deepEqual(page.errors, []);
});

test('the box: no folders, one book with places, and the about line without a version', async () => {
  const { page, open } = await settings_page({
    books: [make_book('a', { sabp: ['/p'] })],
    answers: { roots: [], 'plugin:app|version': fail('not allowed') },
  });
  const box = await open();
  assert.deepEqual(outline(box).slice(2, 4), ['p: No folders yet.', 'div.btns: + ADD FOLDERLOOK FOR NEW BOOKS']);
  assert.ok(outline(box).includes(
    'p: 1 books have places saved by Smart AudioBook Player. They were picked up when the books were first found.'));
  assert.equal(page.$('#about').textContent, 'TAVRO Books');

  const none = await settings_page({ books: [make_book('a'), make_book('b', { sabp: [] })] });
  await none.open();
  assert.equal(none.page.$('[data-sabp]'), null);
  assert.ok(!none.page.$('.pop').textContent.includes('SMART AUDIOBOOK PLAYER'));
});

test('a refused folder list keeps the list held before', async () => {
  const { page, open } = await settings_page({ answers: { roots: fail('unreadable') } });
  page.modules.state.library_roots = ['/kept'];
  await open();
  assert.deepEqual(page.$$('.folder span').map((s) => s.textContent), ['/kept']);
});

test('a path with &, < and quotes shows literally, and REMOVE sends exactly it', async () => {
  const path = `/home/a & b/<x>/"q" 'n'`;
  const { page, open } = await settings_page({ answers: { roots: [path, HOSTILE.title], remove_root: null } });
  await open();
  const spans = page.$$('.folder span');
  assert.deepEqual(spans.map((s) => [s.textContent, s.title]), [[path, path], [HOSTILE.title, HOSTILE.title]]);
  expect_no_injection(page);
  page.bridge.reset();
  page.bridge.answer('roots', [HOSTILE.title]);
  page.$('#libbody').innerHTML = '<i id="stale"></i>';
  await page.press(page.$$('[data-rm]')[0]);
  await page.settle();
  assert.deepEqual(page.bridge.calls[0], { cmd: 'remove_root', args: { path }, at: page.bridge.calls[0].at });
  // Closed, the scan followed, opened again with the new list.
  assert.deepEqual(page.$$('.pop-wrap').length, 1);
  assert.deepEqual(page.$$('.folder span').map((s) => s.textContent), [HOSTILE.title]);
  assert.ok(page.$('#stale'), 'the library view changes only when the rescan has ended');
});

test('jump lengths and smart rewind: shown, stored at once, and the panel drawn again', async () => {
  const book = make_book('a');
  const { page, open, log } = await settings_page({
    books: [book], storage: { 'books.back': '10', 'books.fwd': '45', 'books.smart': 'false' },
  });
  // The book in the player, shown in the panel with its jump buttons.
  page.modules.state.current_book = page.modules.state.books_by_id.get(book.id);
  page.modules.book_panel.showBook(page.modules.state.current_book);
  const jumps = () => [page.$('#bk .n').textContent, page.$('#fw .n').textContent];
  const drawn = [];
  assert.deepEqual(jumps(), ['10', '45']);
  await open();
  assert.deepEqual([page.$('#o-back').value, page.$('#o-fwd').value, page.$('#o-smart').checked], ['10', '45', false]);
  const change = async (selector, set) => {
    const el = page.$(selector);
    set(el);
    page.$('#bk').setAttribute('data-stale', '');
    el.dispatchEvent(new page.window.Event('change', { bubbles: true }));
    await page.settle();
    drawn.push(!page.$('#bk').hasAttribute('data-stale'));
  };
  await change('#o-back', (el) => { el.value = '5'; });
  await change('#o-fwd', (el) => { el.value = '60'; });
  await change('#o-smart', (el) => { el.checked = true; });
  const { settings } = page.modules;
  assert.deepEqual([settings.back, settings.fwd, settings.smart], [5, 60, true]);
  assert.deepEqual([stored(page, 'books.back'), stored(page, 'books.fwd'), stored(page, 'books.smart')], ['5', '60', 'true']);
  assert.deepEqual(drawn, [true, true, true]);
  assert.deepEqual(jumps(), ['5', '60']);

  // A value that is not one of the choices is not taken.
  const back = page.$('#o-back');
  back.appendChild(page.document.createElement('option')).value = 'NaN';
  await change('#o-back', (el) => { el.value = 'NaN'; });
  assert.equal(settings.back, 5);
  assert.equal(stored(page, 'books.back'), '5');

  // Opened again, the box shows what is stored.
  await open();
  assert.deepEqual([page.$('#o-back').value, page.$('#o-fwd').value, page.$('#o-smart').checked], ['5', '60', true]);

  // The keys use the new lengths from the next press on.
  await page.press('[data-close]');
  log.length = 0;
  await page.key('ArrowLeft', { target: page.document.body });
  await page.key('ArrowRight', { target: page.document.body });
  assert.deepEqual(log, ['skip -5', 'skip 60']);
});

test('clicks: each control does its own thing, and only the first match acts', async () => {
  const rows = [
    ['+ ADD FOLDER', '[data-add]', { pick_root: '' }, ['pick_root'], false, null],
    ['LOOK FOR NEW BOOKS', '[data-rescan]', { rescan: null }, ['rescan', 'scan_state'], false, 'Looking for new books...'],
    ['USER MANUAL', '[data-man]', { manual_open: null }, ['manual_open'], false, null],
    ['USER MANUAL refused', '[data-man]', { manual_open: fail('no display') }, ['manual_open'], false,
      "Couldn't open the manual - no display"],
    ['CHECK FOR UPDATES', '[data-upd]', { check_update: null }, ['check_update'], false, 'You have the newest TAVRO Books'],
    ['PICK THEM UP AGAIN', '[data-sabp]', { import_again: 2 }, ['import_again', 'progress_all'], false,
      'Picked up 2 places from Smart AudioBook Player'],
    ['text of the box', 'h3', {}, [], true, null],
    ['a section head', '.sec', {}, [], true, null],
    ['DONE', '[data-close]', {}, [], false, null],
  ];
  for (const [name, selector, answers, calls, stays_open, toast] of rows) {
    const { page, open } = await settings_page({ answers, books: [make_book('a', { sabp: ['/p'] })] });
    await open();
    page.bridge.reset();
    await page.press(selector);
    await page.advance(100);
    assert.deepEqual(page.bridge.names().filter((n) => n !== 'plugin:app|version'), calls, name);
    assert.equal(!!page.$('.pop-wrap'), stays_open, name);
    assert.equal((page.toast() || [null])[0], toast, name);
  }
});

test('SEND AN IDEA closes the box and opens the idea form with the app name', async () => {
  const { page, open } = await settings_page();
  await open();
  await page.press('[data-idea]');
  await page.settle();
  assert.equal(page.$('.pop-wrap'), null);
  assert.equal(page.$$('.idea-wrap').length, 1);
  assert.match(page.$('.idea-box p').textContent, /doesn't work right in TAVRO Books\?/);
});

test('the sharing section: its text follows the PC state and the switch', async () => {
  const status = (fields) => ({ joined: true, pc: 'DEN-PC', online: true, msg: '', rev: 1, ...fields });
  const rows = [
    ['no state yet', null, 'false',
      "Listen on the phone, carry on here (and the other way round). This happens by itself while TAVRO KEL is open on this PC - TAVRO KEL isn't answering right now.",
      'CONNECT NOW'],
    ['switched off', { joined: false }, 'true',
      'Listen on the phone, carry on here (and the other way round). This happens by itself while TAVRO KEL is open on this PC - it was switched off with STOP SHARING.',
      'CONNECT NOW'],
    ['joined and reached', status({}), 'true',
      'Sharing places through DEN-PC (connected). A book you listen to on the phone carries on here, and the other way round.',
      'STOP SHARING'],
    ['joined, not reached, with a message', status({ online: false, pc: HOSTILE.title, msg: HOSTILE.title }), 'false',
      `Sharing places through ${HOSTILE.title} (not reachable right now). A book you listen to on the phone carries on here, and the other way round. ${HOSTILE.title}`,
      'STOP SHARING'],
  ];
  for (const [name, pc_status, pcoff, text, button] of rows) {
    const { page, open } = await settings_page({ storage: { 'books.pcoff': pcoff } });
    page.modules.state.pc_status = pc_status;
    const box = await open();
    const sec = [...box.querySelectorAll('.sec')].find((s) => s.textContent === 'PLACES WITH YOUR PHONE');
    assert.equal(sec.nextElementSibling.textContent, text, name);
    const row = sec.nextElementSibling.nextElementSibling;
    assert.equal(row.textContent, button, name);
    assert.equal(row.getAttribute('style'), 'justify-content:flex-start;margin-top:6px', name);
    if (pc_status && pc_status.joined) assert.equal(sec.nextElementSibling.querySelector('b').textContent, pc_status.pc, name);
    expect_no_injection(page);
  }
});

test('CONNECT NOW: sharing on, one join attempt waited for, the finder only when not joined', async () => {
  const JOINED = { joined: true, pc: 'TAVRO KEL', online: true, msg: '', rev: 1 };
  for (const [reply, joins] of [['pending', false], ['allowed', true], [fail('refused'), false]]) {
    const name = JSON.stringify(reply);
    const { page, open } = await settings_page({
      storage: { 'books.pcoff': 'true' }, answers: { pc_join: held(), pc_state: JOINED, pc_find: held() },
    });
    await open();
    page.bridge.reset();
    await page.press('[data-pcjoin]');
    assert.equal(page.$('.pop-wrap'), null, 'the box closes first');
    assert.equal(stored(page, 'books.pcoff'), 'false');
    assert.deepEqual(page.bridge.names(), ['pc_join'], `${name}: one attempt`);
    const [attempt] = page.bridge.open('pc_join');
    assert.equal(attempt.args.name, 'TAVRO KEL');
    if (typeof reply === 'string') attempt.resolve(reply);
    else attempt.reject('refused');
    await page.settle();
    assert.equal(page.$('.pop-wrap') !== null && page.$('.pop h3').textContent === 'BOOKS FROM THE PC', !joins,
      `${name}: the finder only when not joined`);
    assert.equal(page.modules.place_sharing.joined(), joins, name);
  }
});

test('STOP SHARING: a question first; then forget, switch off, poll, redraw', async () => {
  const joined = { joined: true, pc: 'DEN-PC', online: true, msg: '', rev: 1 };
  const rows = [
    ['cancelled', '[data-no]', null, [], 'false', false, null],
    ['closed with Escape', 'Escape', null, [], 'false', false, null],
    ['forgotten', '[data-yes]', null, ['pc_forget', 'pc_state'], 'true', true, null],
    ['forget refused', '[data-yes]', fail('pc.json is read-only'), ['pc_forget'], 'false', false,
      "Couldn't stop sharing - pc.json is read-only"],
  ];
  for (const [name, answer_with, forget, calls, pcoff, redrawn, toast] of rows) {
    const { page, open } = await settings_page({ storage: { 'books.pcoff': 'false' }, answers: { pc_forget: forget } });
    page.modules.state.pc_status = joined;
    await open();
    await page.press('[data-pcforget]');
    assert.equal(page.$('.pop h3').textContent, 'FORGET THE PC', name);
    assert.equal(page.$('.pop p').textContent,
      "Books already on the phone stay. The PC's other books and place-sharing stop until you JOIN again.", name);
    assert.equal(page.$('[data-yes]').textContent, 'FORGET', name);
    page.bridge.reset();
    page.$('#libbody').innerHTML = '<i id="stale"></i>';
    if (answer_with === 'Escape') await page.key('Escape', { target: '.pop' });
    else await page.press(answer_with);
    await page.settle();
    assert.deepEqual(page.bridge.names(), calls, name);
    assert.equal(stored(page, 'books.pcoff'), pcoff, name);
    assert.equal(page.$('#stale') === null, redrawn, `${name}: the library drawn again`);
    assert.equal((page.toast() || [null])[0], toast, name);
    assert.equal(page.$('.pop-wrap'), null, `${name}: the settings box stays closed`);
  }
});

test('a slow folder list: the box shows when it comes, and a second press gives one box', async () => {
  const { page, open } = await settings_page({ answers: { roots: held() } });
  await open();
  assert.equal(page.$('.pop-wrap'), null);
  await page.press('#gear');
  for (const call of page.bridge.open('roots')) call.resolve(['/a']);
  await page.settle();
  assert.equal(page.$$('.pop-wrap').length, 1);
  assert.deepEqual(page.$$('.folder span').map((s) => s.textContent), ['/a']);
});
