// The PC finder: the search and its texts, joining a found PC or a typed
// address, the repeats while the PC says "pending" (and their end when the
// box closes), and the status lines.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fail, held } from '../../harness/fake_bridge.js';
import { expect_no_injection, HOSTILE } from '../../harness/injection.js';
import { open_page } from '../../harness/page.js';

const JOINED = { joined: true, pc: 'Den PC', online: true, msg: '', rev: 3 };

const LOCAL = 'TAVRO KEL';

// The page with the real PC piece and the finder open. TAVRO KEL here answers
// "pending", so the automatic join never pairs; the finder's joins get
// `join`, a list giving one answer per join (the last one repeating).
async function open_finder({ answers = {}, storage = {}, join = ['pending'] } = {}) {
  let joins = 0;
  const page = await open_page({
    storage,
    answers: {
      ...answers,
      pc_join: (args) => (args.name === LOCAL ? 'pending' : page.join_answer[Math.min(joins++, page.join_answer.length - 1)]),
    },
    parts: (m) => ({ pc: m.pc_part }),
  });
  page.join_answer = join;
  page.bridge.reset();
  page.modules.pc_finder();
  await page.settle();
  page.joins = () => page.bridge.calls.filter((c) => c.cmd === 'pc_join' && c.args.name !== LOCAL).map((c) => c.args);
  page.status = () => {
    const line = page.$$('.pop p').find((p) => p.getAttribute('style') === 'color:var(--acc)');
    return line ? line.textContent : null;
  };
  page.toast = () => (page.$('#toast').classList.contains('on') ? page.$('#toast').textContent : null);
  page.join_typed = async (text) => {
    page.$('#pcip').value = text;
    await page.press('[data-jip]');
  };
  return page;
}

test('the box: heading, search result, address field and buttons', async () => {
  const page = await open_finder({ answers: { pc_find: held() } });
  assert.equal(page.$('.pop h3').textContent, 'BOOKS FROM THE PC');
  const texts = page.$$('.pop p').map((p) => p.textContent);
  assert.equal(texts[0], "On the PC: open TAVRO KEL > PLAY > MUSIC SERVER and tick Share this PC's library. The phone must be on the same Wi-Fi.");
  assert.equal(page.$('.pop p b').textContent, "Share this PC's library");
  assert.equal(texts[1], 'Looking for the PC...');
  assert.equal(texts[2], "Or type the PC's address - TAVRO KEL shows it in PLAY > MUSIC SERVER (like 192.168.1.20):");
  const field = page.$('#pcip');
  assert.equal(field.value, '127.0.0.1', 'first opening ever');
  assert.equal(field.getAttribute('inputmode'), 'decimal');
  assert.equal(field.getAttribute('placeholder'), '192.168.1.20');
  assert.equal(page.$('.pop .folder [data-jip]').textContent, 'JOIN');
  assert.deepEqual(page.$$('.pop .btns button').map((b) => [b.className, b.textContent]),
    [['big alt', 'LOOK AGAIN'], ['big', 'CLOSE']]);
  assert.equal(page.status(), null);
  assert.deepEqual(page.bridge.names(), ['pc_find']);
});

test('search results: found PCs, none, and a failed search', async () => {
  const found = [
    { ip: '192.168.1.20', port: 47822, name: 'Den PC' },
    { ip: '192.168.1.30', port: 5000, name: HOSTILE.title },
  ];
  let page = await open_finder({ answers: { pc_find: found } });
  const rows = page.$$('.pop .folder').slice(0, 2);
  assert.deepEqual(rows.map((r) => [r.querySelector('span').textContent, r.querySelector('button').getAttribute('data-j')]),
    [['Den PC · 192.168.1.20', '0'], [`${HOSTILE.title} · 192.168.1.30`, '1']]);
  expect_no_injection(page);

  page = await open_finder({ answers: { pc_find: [] } });
  assert.ok(page.$$('.pop p').some((p) => p.textContent === 'No PC answered. Is TAVRO KEL open, sharing, and on this Wi-Fi?'));

  page = await open_finder({ answers: { pc_find: fail('Address family <not> supported') } });
  assert.ok(page.$$('.pop p').some((p) => p.textContent ===
    'No PC answered (Address family <not> supported). Is TAVRO KEL open, sharing, and on this Wi-Fi?'));
  assert.equal(page.$('#pcip').value, '127.0.0.1', 'the address field stays usable');
});

test('a search that ends after the box closed draws nothing', async () => {
  const page = await open_finder({ answers: { pc_find: held() } });
  await page.key('Escape', { target: '#pcip' });
  page.bridge.open('pc_find')[0].resolve([{ ip: '1.2.3.4', port: 1, name: 'Late' }]);
  await page.settle();
  assert.equal(page.$('.pop-wrap'), null);
});

test('JOIN of the typed address: accepted texts join and are kept; others only toast', async () => {
  const rows = [
    ['192.168.1.20:5000', { ip: '192.168.1.20', port: 5000, name: '192.168.1.20' }],
    ['  10.0.0.7 ', { ip: '10.0.0.7', port: 47822, name: '10.0.0.7' }],
    ['192.168.1', null],
    ['1.2.3.4.5', null],
  ];
  for (const [typed, target] of rows) {
    const page = await open_finder({ join: ['denied'] });
    await page.join_typed(typed);
    if (target) {
      assert.deepEqual(page.joins(), [target], typed);
      assert.equal(page.window.localStorage.getItem('books.pcip'), JSON.stringify(typed.trim()));
      assert.equal(page.$('#pcip').value, typed.trim(), 'the redrawn box shows the accepted address');
    } else {
      assert.deepEqual(page.joins(), [], typed);
      assert.equal(page.toast(), 'Type the address like 192.168.1.20', typed);
      assert.equal(page.$('#pcip').value, typed, 'the box stays as it was');
      assert.equal(page.window.localStorage.getItem('books.pcip'), null);
    }
  }
  const again = await open_finder({ storage: { 'books.pcip': '"192.168.1.20:5000"' } });
  assert.equal(again.$('#pcip').value, '192.168.1.20:5000', 'the kept address comes back');
});

test('"pending" is asked again every 3 s until CLOSE, with its status line', async () => {
  const page = await open_finder({ answers: { pc_find: [{ ip: '192.168.1.20', port: 47822, name: 'Den PC' }] } });
  await page.press('[data-j="0"]');
  const target = { ip: '192.168.1.20', port: 47822, name: 'Den PC' };
  assert.deepEqual(page.joins(), [target]);
  assert.equal(page.status(), 'On Den PC: click ALLOW in TAVRO KEL (it pops up there)...');
  await page.advance(3000);
  await page.advance(3000);
  assert.equal(page.joins().length, 3);
  assert.equal(page.status(), 'On Den PC: click ALLOW in TAVRO KEL (it pops up there)...');
  await page.press('[data-close]');
  assert.equal(page.$('.pop-wrap'), null);
  await page.advance(30000);
  assert.equal(page.joins().length, 3, 'no join after CLOSE');
  assert.deepEqual(page.errors, []);
});

test('a join under way when the box closes: "allowed" still pairs, anything else is dropped', async () => {
  for (const [reply, toast] of [['allowed', 'Joined Den PC'], ['pending', null]]) {
    const page = await open_finder({
      answers: { pc_find: [{ ip: '192.168.1.20', port: 47822, name: 'Den PC' }] },
      join: [held()],
    });
    await page.press('[data-j="0"]');
    await page.key('Escape', { target: '[data-j="0"]' });
    page.bridge.answer('pc_state', JOINED);
    page.bridge.reset();
    page.bridge.open('pc_join').find((w) => w.args.name === 'Den PC').resolve(reply);
    await page.settle();
    assert.equal(page.toast(), toast, reply);
    // The moved change counter reloads the library; no sync goes on this path.
    assert.deepEqual(page.bridge.names(), reply === 'allowed' ? ['pc_state', 'library', 'progress_all', 'roots'] : [],
      'no sync on this path');
    assert.equal(page.$('.pop-wrap'), null);
    await page.advance(9000);
    assert.equal(page.joins().length, 0, reply);
  }
});

test('"allowed" with the box open: it closes, the state is read, a sync starts, the toast says so', async () => {
  const page = await open_finder({ join: ['pending', 'allowed'] });
  await page.join_typed('192.168.1.20');
  page.bridge.answer('pc_state', JOINED);
  await page.advance(3000);
  assert.equal(page.$('.pop-wrap'), null);
  assert.deepEqual(page.bridge.names().slice(-3), ['pc_join', 'pc_state', 'pc_sync']);
  assert.equal(page.toast(), 'Connected to 192.168.1.20 - places are shared with your phone');
  assert.equal(page.modules.pc_part.joined(), true);
  await page.advance(9000);
  assert.equal(page.joins().length, 2, 'the repeats ended');
});

test('status lines: "denied", "full", other texts and failures show and stop the repeats', async () => {
  const rows = [
    ['denied', 'Den PC said no (MUSIC SERVER > ALLOW there).'],
    ['full', 'Den PC has its limit of devices - raise it in MUSIC SERVER.'],
    ['closed for <maintenance>', 'closed for <maintenance>'],
    ['', null],
    [fail('Den PC answered 500 (update TAVRO KEL there)'), 'Den PC answered 500 (update TAVRO KEL there)'],
    [fail('bad address'), 'bad address'],
  ];
  for (const [reply, line] of rows) {
    const page = await open_finder({
      answers: { pc_find: [{ ip: '192.168.1.20', port: 47822, name: 'Den PC' }] },
      join: [reply],
    });
    await page.press('[data-j="0"]');
    assert.equal(page.status(), line, JSON.stringify(reply));
    assert.equal(page.$$('.pop b').length, 1, 'the status is text');
    await page.advance(9000);
    assert.equal(page.joins().length, 1, JSON.stringify(reply));
    page.join_answer = ['pending'];
    await page.press('[data-j="0"]');
    assert.equal(page.joins().length, 2, 'a new JOIN asks again');
  }
});

test('another JOIN replaces the repeated target; LOOK AGAIN ends the repeats and searches again', async () => {
  const found = [{ ip: '192.168.1.20', port: 47822, name: 'Den PC' }, { ip: '192.168.1.30', port: 47822, name: 'Attic' }];
  const page = await open_finder({ answers: { pc_find: found } });
  await page.press('[data-j="0"]');
  await page.press('[data-j="1"]');
  await page.advance(3000);
  assert.deepEqual(page.joins().map((j) => j.name), ['Den PC', 'Attic', 'Attic']);
  assert.equal(page.status(), 'On Attic: click ALLOW in TAVRO KEL (it pops up there)...');
  page.bridge.answer('pc_find', held());
  await page.press('[data-again]');
  assert.equal(page.$$('.pop-wrap').length, 1);
  assert.ok(page.$$('.pop p').some((p) => p.textContent === 'Looking for the PC...'));
  assert.equal(page.status(), null, 'a new search clears the status line');
  await page.advance(9000);
  assert.equal(page.joins().length, 3);
  assert.equal(page.bridge.names().filter((n) => n === 'pc_find').length, 2);
});

test('the search and a join side by side: the search keeps the status line', async () => {
  const page = await open_finder({ answers: { pc_find: held() } });
  await page.join_typed('10.0.0.7');
  assert.equal(page.status(), 'On 10.0.0.7: click ALLOW in TAVRO KEL (it pops up there)...');
  page.bridge.open('pc_find')[0].resolve([{ ip: '10.0.0.8', port: 47822, name: 'Attic' }]);
  await page.settle();
  assert.equal(page.status(), 'On 10.0.0.7: click ALLOW in TAVRO KEL (it pops up there)...');
  assert.ok(page.$('[data-j="0"]'));
  await page.press('.pop h3');
  assert.equal(page.joins().length, 1, 'a click on nothing does nothing');
});
