// Place sharing with the phone: the 3 s state poll (what it reloads and which
// problem texts it shows), the automatic join of TAVRO KEL on this computer,
// and the start while joined (the PC's book list for the search and a sync).

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { make_book, open_library, cards } from '../../harness/books.js';
import { fail, held, sequence } from '../../harness/fake_bridge.js';
import { open_page } from '../../harness/page.js';

const pc_state = (over = {}) => ({
  joined: false, pc: '', online: false, msg: '', auto: true, dl: '', dl_done: 0, dl_total: 0, queue: [], rev: 0, books: 0,
  ...over,
});
const JOINED = pc_state({ joined: true, pc: 'TAVRO KEL', online: true, rev: 1 });

// The real PC piece over a library stand-in that reloads as the library
// piece does (one `library` call per reload).
function open_sharing({ answers = {}, storage = {} } = {}) {
  return open_page({
    storage,
    answers,
    parts: (m) => ({
      pc: m.pc_part,
      library: {
        async reload_library() {
          await m.call_background('library').catch(() => []);
        },
      },
    }),
  });
}

const count = (page, cmd) => page.bridge.names().filter((n) => n === cmd).length;
const toast_text = (page) => (page.$('#toast').classList.contains('on') ? page.$('#toast').textContent : null);

function hide_toast(page) {
  page.$('#toast').classList.remove('on');
  page.$('#toast').textContent = '';
}

test('the first state only records rev; a later change of rev reloads the library once', async () => {
  const page = await open_sharing({
    answers: { pc_state: sequence(pc_state({ rev: 5, msg: 'PC gone' }), pc_state({ rev: 5, msg: 'PC gone' }), pc_state({ rev: 6, msg: 'PC gone' })) },
  });
  assert.equal(count(page, 'library'), 1, 'the start loads the library once');
  assert.equal(toast_text(page), null, 'no toast for the first state, even with a msg');
  assert.equal(page.modules.state.pc_status.rev, 5);
  await page.advance(3000);
  assert.equal(count(page, 'library'), 1, 'the same rev reloads nothing');
  await page.advance(3000);
  assert.equal(count(page, 'library'), 2, 'a moved rev reloads');
  await page.advance(3000);
  assert.equal(count(page, 'library'), 2);
  assert.equal(toast_text(page), null, 'the same msg again shows nothing');
});

test('msg: each new non-empty text shows once as a warning; an emptied one that comes back shows again', async () => {
  // One row per poll after the first: the msg it brings and the toast it gives.
  const rows = [
    ['', null],
    ['not reachable: timed out', 'not reachable: timed out'],
    ['not reachable: timed out', null],
    ['<b>refused</b> & "gone"', '<b>refused</b> & "gone"'],
    ['', null],
    ['<b>refused</b> & "gone"', '<b>refused</b> & "gone"'],
  ];
  const page = await open_sharing({
    answers: { pc_state: sequence(pc_state({ msg: 'first' }), ...rows.map(([msg]) => pc_state({ msg }))) },
  });
  for (const [msg, want] of rows) {
    hide_toast(page);
    await page.advance(3000);
    assert.equal(toast_text(page), want, JSON.stringify(msg));
    if (want) assert.ok(page.$('#toast').classList.contains('warn'), 'shown as a warning');
  }
  assert.equal(page.$('#toast b'), null, 'the text is shown as text');
  assert.equal(page.modules.state.pc_status.msg, rows[rows.length - 1][0]);
});

test('a failed or unreadable state changes nothing', async () => {
  const page = await open_sharing({
    answers: { pc_state: sequence(pc_state({ rev: 2 }), fail('no client'), 'text', pc_state({ rev: 2 })) },
  });
  const first = page.modules.state.pc_status;
  await page.advance(6000);
  assert.equal(page.modules.state.pc_status, first);
  await page.advance(3000);
  assert.equal(count(page, 'library'), 1, 'the seen rev stayed');
});

test('the automatic join: asks TAVRO KEL here at start and every 60 s while not joined', async () => {
  const page = await open_sharing({ answers: { pc_join: 'pending' } });
  assert.deepEqual(page.bridge.calls.filter((c) => c.cmd === 'pc_join').map((c) => c.args),
    [{ ip: '127.0.0.1', port: 47822, name: 'TAVRO KEL' }]);
  await page.advance(59999);
  assert.equal(count(page, 'pc_join'), 1);
  await page.advance(1);
  assert.equal(count(page, 'pc_join'), 2);
  for (const reply of ['denied', 'full', '', fail("can't reach the PC (Connection refused)")]) {
    page.bridge.answer('pc_join', reply);
    await page.advance(60000);
  }
  assert.equal(count(page, 'pc_join'), 6);
  assert.equal(count(page, 'pc_sync'), 0, 'only "allowed" syncs');
  assert.equal(toast_text(page), null, 'and nothing else is shown');
  assert.deepEqual(page.errors, []);
});

test('"books.pcoff": only a stored true stops the automatic join', async () => {
  const rows = [
    ['true', 0],
    ['false', 2],
    ['"true"', 2],     // a text, not the boolean
    ['1', 2],
    ['tru', 2],        // not JSON
  ];
  for (const [stored, joins] of rows) {
    const page = await open_sharing({ storage: { 'books.pcoff': stored }, answers: { pc_join: 'pending' } });
    await page.advance(60000);
    assert.equal(count(page, 'pc_join'), joins, stored);
  }
});

test('"allowed": the state is read, one sync starts, the toast says so, and joining stops', async () => {
  const page = await open_sharing({
    answers: { pc_join: 'allowed', pc_state: sequence(pc_state(), JOINED) },
  });
  assert.deepEqual(page.bridge.names().filter((n) => n.startsWith('pc_')), ['pc_state', 'pc_join', 'pc_state', 'pc_sync']);
  assert.equal(toast_text(page), 'Sharing places with your phone through TAVRO KEL');
  assert.equal(page.modules.pc_part.joined(), true);
  assert.equal(count(page, 'library'), 2, 'the join moved rev: the library reloads');
  await page.advance(120000);
  assert.equal(count(page, 'pc_join'), 1, 'no join while joined');
  assert.equal(count(page, 'pc_sync'), 1);
});

test('a failed first state leaves the page not joined, and the join is still asked', async () => {
  const page = await open_sharing({ answers: { pc_state: fail('no client'), pc_join: 'pending' } });
  assert.equal(page.modules.state.pc_status, null);
  assert.equal(page.modules.pc_part.joined(), false);
  assert.equal(count(page, 'pc_join'), 1);
});

test('joined: only a boolean true counts', async () => {
  const rows = [[true, true], ['true', false], [1, false], [false, false]];
  for (const [value, want] of rows) {
    const page = await open_sharing({ answers: { pc_state: pc_state({ joined: value }), pc_join: 'pending' } });
    assert.equal(page.modules.pc_part.joined(), want, JSON.stringify(value));
    assert.equal(count(page, 'pc_join'), want ? 0 : 1);
  }
});

test('CONNECT NOW while TAVRO KEL here answers "pending": not joined, and the finder opens', async () => {
  const page = await open_sharing({ answers: { pc_join: 'pending' } });
  const { pc_part } = page.modules;
  await pc_part.auto_connect();
  assert.equal(pc_part.joined(), false);
  page.modules.pc_finder();
  await page.settle();
  assert.equal(page.$('.pop h3').textContent, 'BOOKS FROM THE PC');
});

test('joined at start: the PC book list without a refresh, and one sync, neither waited for', async () => {
  const page = await open_sharing({ answers: { pc_state: JOINED, pc_books: held(), pc_sync: held() } });
  assert.deepEqual(page.bridge.calls.filter((c) => c.cmd === 'pc_books').map((c) => c.args), [{ refresh: false }]);
  assert.equal(count(page, 'pc_sync'), 1);
  assert.equal(count(page, 'pc_join'), 0, 'no automatic join while joined');
  page.bridge.open('pc_books')[0].resolve([{ id: 'p1', title: 'Owl Tails' }, 'junk', null]);
  await page.settle();
  assert.deepEqual([...page.modules.state.pc_books].map((b) => b.id), ['p1']);
});

test('the search over the PC book list: an exact match there keeps the search exact', async () => {
  // "lanterns" is only near "lantern": the library alone turns typo-tolerant.
  const books = [make_book('road', { title: 'The Lantern Road' }), make_book('owl', { title: 'Owl Tales' })];
  const rows = [
    // what, the PC state, the pc_books answer, the cards shown for "lanterns"
    ['not joined', pc_state(), [{ title: 'Lanterns of Home' }], ['The Lantern Road']],
    ['joined', JOINED, [{ title: 'Lanterns of Home' }], []],
    ['joined, by author', JOINED, [{ title: 'Home', author: 'Ida Lanterns' }], []],
    ['joined, by series', JOINED, [{ title: 'Home', series: 'Lanterns' }], []],
    ['joined, the list fails', JOINED, fail('not joined'), ['The Lantern Road']],
    ['joined, no exact match there', JOINED, [{ title: 'Sea Shanties' }], ['The Lantern Road']],
  ];
  for (const [what, state, list, want] of rows) {
    const page = await open_library({
      books,
      parts: (m) => ({ pc: m.pc_part }),
      answers: { pc_state: state, pc_books: list },
    });
    await page.type('#q', 'lanterns');
    assert.deepEqual(cards(page), want, what);
  }
});

test('the PC book list is drawn into the search as soon as it comes', async () => {
  const page = await open_library({
    books: [make_book('road', { title: 'The Lantern Road' })],
    parts: (m) => ({ pc: m.pc_part }),
    answers: { pc_state: JOINED, pc_books: held() },
  });
  await page.type('#q', 'lanterns');
  assert.deepEqual(cards(page), ['The Lantern Road'], 'typo-tolerant while the list is out');
  page.bridge.open('pc_books')[0].resolve([{ title: 'Lanterns of Home', author: 'Ann Lee' }]);
  await page.settle();
  assert.deepEqual(cards(page), [], 'the library view was drawn again');
});

// The real settings box over the real PC piece: what its two buttons set off.
async function settings_with_sharing(answers) {
  const page = await open_page({
    answers: { roots: ['/lib'], ...answers },
    parts: (m) => ({ library: m.library_part, settings: m.settings_part, pc: m.pc_part }),
  });
  page.open_settings = async () => {
    await page.press('#gear');
    await page.settle();
  };
  return page;
}

test('the settings box: CONNECT NOW joins or opens the finder; STOP SHARING stops the automatic join', async () => {
  // TAVRO KEL here says "pending": CONNECT NOW asks once more, then the finder opens.
  let page = await settings_with_sharing({ pc_join: 'pending' });
  await page.open_settings();
  await page.press('[data-pcjoin]');
  await page.settle();
  assert.equal(count(page, 'pc_join'), 2);
  assert.equal(page.$('.pop h3').textContent, 'BOOKS FROM THE PC');
  assert.equal(count(page, 'pc_find'), 1);

  // It says "allowed": the box closes, no finder, and the section shows the PC.
  let asked = 0;
  page = await settings_with_sharing({
    pc_join: () => (++asked > 1 ? 'allowed' : 'pending'),
    pc_state: () => (asked > 1 ? { ...JOINED, pc: '<i>Den</i> PC' } : pc_state()),
  });
  await page.open_settings();
  await page.press('[data-pcjoin]');
  await page.settle();
  assert.equal(page.$('.pop-wrap'), null, 'no finder when the join worked');
  assert.equal(toast_text(page), 'Sharing places with your phone through TAVRO KEL');
  await page.open_settings();
  const section = page.$$('.pop p').find((p) => p.textContent.startsWith('Sharing places through'));
  assert.equal(section.querySelector('b').textContent, '<i>Den</i> PC');

  // STOP SHARING: forgotten, and no automatic join until CONNECT NOW.
  page.bridge.answer('pc_state', pc_state({ rev: 2 }));
  await page.press('[data-pcforget]');
  await page.press('.pop [data-yes]');
  await page.settle();
  assert.equal(page.window.localStorage.getItem('books.pcoff'), 'true');
  assert.equal(page.modules.pc_part.joined(), false);
  const joins = count(page, 'pc_join');
  await page.advance(120000);
  assert.equal(count(page, 'pc_join'), joins);
  assert.deepEqual(page.errors, []);
});
