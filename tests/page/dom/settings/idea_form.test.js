// The idea form against a small fake endpoint on 127.0.0.1: the box and its
// draft, the 3-character minimum, the body sent, each outcome's text, the
// 15 s abort, and the keys that stay inside the box.

import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { test } from 'node:test';

import { fail } from '../../harness/fake_bridge.js';
import { expect_no_injection, HOSTILE } from '../../harness/injection.js';
import { open_page } from '../../harness/page.js';

const KEPT = ' Your text is kept - try again later.';

// A fake idea endpoint: answers each POST with the next reply of `replies`
// ([status, body], or 'hang': no answer until `release`), recording method,
// headers and body.
async function fake_endpoint(replies) {
  const seen = [];
  const hanging = [];
  const server = createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      seen.push({ method: req.method, url: req.url, type: req.headers['content-type'], body });
      const reply = replies[Math.min(seen.length, replies.length) - 1];
      if (reply === 'hang') {
        hanging.push(res);
        return;
      }
      res.writeHead(reply[0], { 'Access-Control-Allow-Origin': '*' });
      res.end(reply[1]);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/api/idea.php`;
  const stop = () => {
    for (const res of hanging) res.destroy();
    server.closeAllConnections();
    return new Promise((resolve) => server.close(resolve));
  };
  const release = (status, body) => {
    const res = hanging.shift();
    res.writeHead(status, { 'Access-Control-Allow-Origin': '*' });
    res.end(body);
  };
  return { url, seen, stop, release };
}

// A page with the form's fetch going through node's own (jsdom has none), to
// the given endpoint as the shell hands it over in automation mode.
async function idea_page({ endpoint, storage = {}, answers = {} } = {}) {
  const keys = [];
  const page = await open_page({
    storage,
    answers,
    automation: endpoint ? { ideaEndpoint: endpoint } : null,
    setup: (window) => {
      window.fetch = (...args) => fetch(...args);
      window.AbortController = AbortController;
    },
    parts: () => ({ player: { has_book: () => true, toggle_play: () => keys.push('toggle_play') } }),
  });
  const form = {
    idea: () => page.$('.idea-box textarea'),
    from: () => page.$('.idea-box input'),
    msg: () => [page.$('.idea-msg').className, page.$('.idea-msg').textContent],
    go: () => page.$('.idea-box .go'),
  };
  const open = async (version) => {
    await page.modules.idea.open_idea_form('TAVRO Books', version);
    await page.advance(30);
  };
  return { page, form, open, keys };
}

// Waits, in real time, until the page's request has come back.
async function until(predicate, ms = 3000) {
  const end = Date.now() + ms;
  while (!predicate()) {
    if (Date.now() > end) throw new Error('timed out waiting');
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

test('the box: its parts, the style block once, the draft back in its fields, the focus', async () => {
  const { page, form, open } = await idea_page({ storage: { 'idea.draft': JSON.stringify({ text: 'half an idea', from: 'me' }) } });
  await open();
  const box = page.$('.idea-wrap > .idea-box');
  assert.equal(box.getAttribute('role'), 'dialog');
  assert.deepEqual([...box.children].map((el) => el.tagName.toLowerCase() + (el.className ? '.' + el.className : '')),
    ['h3', 'p', 'textarea', 'input', 'div.idea-row']);
  assert.equal(box.querySelector('h3').textContent, 'SEND AN IDEA');
  assert.equal(box.querySelector('p').textContent,
    "An idea, a wish, or something that doesn't work right in TAVRO Books? Write it here and it goes straight to the maker.\nOnly what you type is sent (with the app's name and version).");
  assert.deepEqual([form.idea().getAttribute('maxlength'), form.idea().placeholder], ['2000', 'Your idea...']);
  assert.deepEqual([form.from().getAttribute('maxlength'), form.from().placeholder],
    ['120', "Your name or email - only if you'd like an answer (optional)"]);
  assert.deepEqual([...page.$('.idea-row').children].map((el) => `${el.tagName.toLowerCase()}.${el.className}: ${el.textContent}`),
    ['span.idea-msg: ', 'button.no: CANCEL', 'button.go: SEND']);
  assert.deepEqual([form.idea().value, form.from().value], ['half an idea', 'me']);
  assert.equal(page.document.activeElement, form.idea());
  await open();
  assert.equal(page.$$('.idea-wrap').length, 1, 'opening again leaves one box');
  assert.equal(page.$$('#idea-css').length, 1);
  assert.match(page.$('#idea-css').textContent, /z-index:2147483000/);
});

test('the draft: kept on every keystroke and on each way of closing', async () => {
  const ways = [
    ['CANCEL', (page) => page.press('.idea-box .no')],
    ['Escape', (page) => page.key('Escape', { target: '.idea-box input' })],
    ['a press on the backdrop', (page) => page.press('.idea-wrap')],
  ];
  for (const [name, close] of ways) {
    const { page, form, open } = await idea_page();
    await open();
    await page.type(form.idea(), ' my idea ');
    await page.type(form.from(), HOSTILE.title);
    assert.deepEqual(JSON.parse(page.window.localStorage.getItem('idea.draft')), { text: ' my idea ', from: HOSTILE.title }, name);
    await page.press('.idea-box h3');
    assert.ok(page.$('.idea-wrap'), `${name}: a press inside the box does not close it`);
    await close(page);
    assert.equal(page.$('.idea-wrap'), null, name);
    await open();
    assert.deepEqual([form.idea().value, form.from().value], [' my idea ', HOSTILE.title], name);
    expect_no_injection(page);
  }
});

test("keys typed in the box never reach the page's own keys", async () => {
  const { page, form, open, keys } = await idea_page();
  await open();
  for (const type of ['keydown', 'keyup']) {
    const event = new page.window.KeyboardEvent(type, { key: ' ', bubbles: true, cancelable: true });
    let reached = false;
    page.document.addEventListener(type, () => { reached = true; }, { once: true });
    form.idea().dispatchEvent(event);
    assert.equal(reached, false, type);
  }
  assert.deepEqual(keys, []);
});

test('too short: nothing is sent', async () => {
  const endpoint = await fake_endpoint([[200, '{"ok":true}']]);
  try {
    for (const text of ['', 'ab', '     ', '  a  ', '\u00e9\u00e9']) {
      const { page, form, open } = await idea_page({ endpoint: endpoint.url });
      await open();
      await page.type(form.idea(), text);
      page.document.body.focus();
      await page.press('.idea-box .go');
      assert.deepEqual(form.msg(), ['idea-msg bad', 'Write a few words first'], JSON.stringify(text));
      assert.equal(page.document.activeElement, form.idea());
    }
    assert.deepEqual(endpoint.seen, []);
  } finally {
    await endpoint.stop();
  }
});

test('sending: the body, each outcome, and what happens to the draft and the box', async () => {
  const rows = [
    ['accepted', [200, '{"ok":true,"id":7}'], ['idea-msg ok', 'Sent - thank you!'], true],
    ['200 with an empty object', [200, '{}'], ['idea-msg bad', 'the website said no (200)' + KEPT], false],
    ['refused with a reason', [500, '{"ok":false,"error":"Too many ideas today"}'], ['idea-msg bad', 'Too many ideas today' + KEPT], false],
    ['ok but a failing status', [503, '{"ok":true}'], ['idea-msg bad', 'the website said no (503)' + KEPT], false],
    ['not JSON', [200, '<html>oops</html>'], ['idea-msg bad', 'the website said no (200)' + KEPT], false],
    ['JSON that is no object', [200, 'null'], ['idea-msg bad', 'the website said no (200)' + KEPT], false],
    ['a hostile reason', [400, JSON.stringify({ error: HOSTILE.title })], ['idea-msg bad', HOSTILE.title + KEPT], false],
  ];
  for (const [name, reply, msg, sent] of rows) {
    const endpoint = await fake_endpoint([reply]);
    try {
      const { page, form, open } = await idea_page({ endpoint: endpoint.url, answers: { 'plugin:app|version': '0.1.36' } });
      await open();
      await page.type(form.idea(), '  Sort by narrator, please.  ');
      await page.type(form.from(), ' reader@example.invalid ');
      await page.press('.idea-box .go');
      await until(() => form.msg()[1] !== 'Sending...');
      await page.settle();
      assert.deepEqual(form.msg(), msg, name);
      assert.equal(endpoint.seen.length, 1, name);
      const request = endpoint.seen[0];
      assert.deepEqual([request.method, request.url, request.type], ['POST', '/api/idea.php', 'text/plain'], name);
      assert.equal(request.body, JSON.stringify({
        app: 'TAVRO Books', ver: '0.1.36', os: 'Linux', text: 'Sort by narrator, please.', from: 'reader@example.invalid',
      }), `${name}: JSON text with its keys in order`);
      assert.equal(form.go().disabled, sent, name);
      if (sent) {
        assert.deepEqual([form.idea().value, form.from().value], ['', ''], name);
        assert.equal(page.window.localStorage.getItem('idea.draft'), null, name);
        await page.advance(1599);
        assert.ok(page.$('.idea-wrap'), name);
        await page.advance(1);
        assert.equal(page.$('.idea-wrap'), null, `${name}: the box goes 1.6 s later`);
        assert.equal(page.window.localStorage.getItem('idea.draft'), null, `${name}: and leaves no draft`);
      } else {
        assert.deepEqual([form.idea().value, form.from().value], ['  Sort by narrator, please.  ', ' reader@example.invalid '], name);
        assert.ok(page.window.localStorage.getItem('idea.draft'), name);
      }
      expect_no_injection(page);
    } finally {
      await endpoint.stop();
    }
  }
});

test('no answer within 15 s, or nobody listening: the network text, and SEND works again', async () => {
  const endpoint = await fake_endpoint(['hang', [200, '{"ok":true}']]);
  try {
    const { page, form, open } = await idea_page({ endpoint: endpoint.url });
    await open();
    await page.type(form.idea(), 'An idea that waits');
    await page.press('.idea-box .go');
    await until(() => endpoint.seen.length === 1);
    await page.advance(14999);
    assert.deepEqual(form.msg(), ['idea-msg', 'Sending...']);
    assert.equal(form.go().disabled, true);
    await page.advance(1);
    await until(() => form.msg()[1] !== 'Sending...');
    assert.deepEqual(form.msg(), ['idea-msg bad', "Couldn't reach the website - no internet?" + KEPT]);
    assert.equal(form.go().disabled, false);
    await page.press('.idea-box .go');
    await until(() => form.msg()[1] === 'Sent - thank you!');
  } finally {
    await endpoint.stop();
  }

  const gone = await fake_endpoint([]);
  await gone.stop();
  const { page, form, open } = await idea_page({ endpoint: gone.url });
  await open();
  await page.type(form.idea(), 'Nobody is there');
  await page.press('.idea-box .go');
  await until(() => form.msg()[1] !== 'Sending...');
  assert.deepEqual(form.msg(), ['idea-msg bad', "Couldn't reach the website - no internet?" + KEPT]);
});

test('closed while sending: a success still removes the draft; no version sends an empty one', async () => {
  const endpoint = await fake_endpoint(['hang']);
  try {
    const { page, form, open } = await idea_page({ endpoint: endpoint.url, answers: { 'plugin:app|version': fail('refused') } });
    await open();
    await page.type(form.idea(), 'Close me early');
    await page.press('.idea-box .go');
    await until(() => endpoint.seen.length === 1);
    await page.press('.idea-box .no');
    assert.equal(page.$('.idea-wrap'), null);
    assert.ok(page.window.localStorage.getItem('idea.draft'), 'stored at closing');
    endpoint.release(200, '{"ok":true}');
    await until(() => page.window.localStorage.getItem('idea.draft') === null);
    assert.equal(JSON.parse(endpoint.seen[0].body).ver, '');
  } finally {
    await endpoint.stop();
  }
});

test('without automation facts the built-in address is used', async () => {
  const { page } = await idea_page();
  assert.equal(page.modules.idea.idea_endpoint(), 'https://tavro.invalid/api/idea.php');
  const given = await idea_page({ endpoint: 'http://127.0.0.1:9/api/idea.php' });
  assert.equal(given.page.modules.idea.idea_endpoint(), 'http://127.0.0.1:9/api/idea.php');
});
