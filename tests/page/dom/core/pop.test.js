// Pop-ups and confirm boxes: one at a time, the ways they close, the
// handler's arguments, what the confirm box answers, and what a pop-up does
// with the keyboard.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { expect_no_injection, expect_shows, HOSTILE } from '../../harness/injection.js';
import { open_page } from '../../harness/page.js';

const mouse = (page, type) => new page.window.MouseEvent(type, { bubbles: true, cancelable: true });

test('a pop-up: its wrap, its box, and the focus on the box', async () => {
  const page = await open_page();
  page.$('#gear').focus();
  const close = page.modules.open_pop('<h3>SPEED</h3><p>text</p>');
  const wrap = page.document.body.lastElementChild;
  assert.equal(wrap.className, 'pop-wrap');
  assert.equal(wrap.children.length, 1);
  assert.equal(wrap.firstElementChild.className, 'pop');
  assert.equal(wrap.firstElementChild.innerHTML, '<h3>SPEED</h3><p>text</p>');
  assert.equal(page.document.activeElement, wrap.firstElementChild);
  close();
  close();
  assert.equal(page.$$('.pop-wrap').length, 0);
});

test('opening a second pop-up closes the first through its own close function', async () => {
  const page = await open_page();
  const first = page.modules.open_pop('<p>one</p>');
  page.modules.open_pop('<p>two</p>');
  assert.deepEqual(page.$$('.pop-wrap').map((w) => w.textContent), ['two']);
  first();
  assert.deepEqual(page.$$('.pop-wrap').map((w) => w.textContent), ['two'], 'a late close of the first does nothing');
  // A wrap without a close function is removed as it is.
  const stray = page.document.createElement('div');
  stray.className = 'pop-wrap';
  page.document.body.appendChild(stray);
  page.$$('.pop-wrap')[0].remove();
  page.modules.open_pop('<p>three</p>');
  assert.deepEqual(page.$$('.pop-wrap').map((w) => w.textContent), ['three']);
});

test('what closes a pop-up, and what the handler sees', async () => {
  const page = await open_page();
  const seen = [];
  const open = () =>
    page.modules.open_pop('<p>text</p><div class="btns"><button data-close>DONE</button><button data-x="1"><b>GO</b></button></div>',
      (el, close) => seen.push([el.tagName, typeof close]));

  open();
  page.$('.pop').dispatchEvent(mouse(page, 'mousedown'));
  page.$('.pop p').dispatchEvent(mouse(page, 'mousedown'));
  assert.equal(page.$$('.pop-wrap').length, 1, 'a press inside the box keeps it open');
  page.$('.pop-wrap').dispatchEvent(mouse(page, 'mousedown'));
  assert.equal(page.$$('.pop-wrap').length, 0, 'a press on the dimmed area closes it');

  open();
  await page.press('[data-x] b');
  assert.deepEqual(seen, [['B', 'function']]);
  assert.equal(page.$$('.pop-wrap').length, 1);
  await page.press('[data-close]');
  assert.equal(page.$$('.pop-wrap').length, 0);
  assert.equal(seen.length, 1, 'a closing button does not reach the handler');

  open();
  await page.key('Enter');
  assert.equal(page.$$('.pop-wrap').length, 1);
  await page.key('Escape');
  assert.equal(page.$$('.pop-wrap').length, 0);
});

test('on_close runs once, after the box is gone, whatever closed it', async () => {
  const page = await open_page();
  const ways = [
    ['its close function', (close) => close()],
    ['a closing button', () => page.press('[data-close]')],
    ['the handler', () => page.press('[data-x]')],
    ['Escape', () => page.key('Escape')],
    ['a press on the dimmed area', () => page.$('.pop-wrap').dispatchEvent(mouse(page, 'mousedown'))],
    ['the next pop-up', () => page.modules.open_pop('<p>next</p>')],
  ];
  for (const [name, act] of ways) {
    page.$$('.pop-wrap').forEach((w) => w.remove());
    const seen = [];
    const close = page.modules.open_pop('<button data-close>DONE</button><button data-x>GO</button>',
      (el, shut) => shut(), () => seen.push(page.$$('.pop-wrap').map((w) => w.textContent)));
    await act(close);
    close();
    await page.settle();
    assert.deepEqual(seen, [[]], `${name}: once, with no box left`);
  }
});

test('confirm box: its answers', async () => {
  const page = await open_page();
  const ways = [
    ['OK', async () => page.press('[data-yes]'), true],
    ['CANCEL', async () => page.press('[data-no]'), false],
    ['Escape', async () => page.key('Escape'), false],
    ['press outside', async () => page.$('.pop-wrap').dispatchEvent(mouse(page, 'mousedown')), false],
    ['another pop-up', async () => page.modules.open_pop('<p>other</p>'), false],
    ['a click on the text', async () => page.press('.pop p'), null],
  ];
  for (const [name, act, answer] of ways) {
    const box = page.modules.confirm_box('Start over?', 'Go back to the beginning of <b>Owl</b>?', 'START OVER');
    let got = null;
    box.then((v) => {
      got = v;
    });
    await act();
    await page.settle();
    assert.equal(got, answer, name);
    page.$$('.pop-wrap').forEach((w) => w.remove());
    await page.settle();
  }
});

test('confirm box: its markup, with title and label as text and the text as markup', async () => {
  const page = await open_page();
  page.modules.confirm_box(HOSTILE.title, `Remove <b>${'x'}</b>?`, HOSTILE.path);
  const pop = page.$('.pop');
  assert.deepEqual([...pop.children].map((c) => c.tagName), ['H3', 'P', 'DIV']);
  expect_shows(pop.querySelector('h3'), HOSTILE.title);
  assert.equal(pop.querySelector('p').innerHTML, 'Remove <b>x</b>?');
  const buttons = [...pop.querySelectorAll('.btns button')];
  assert.deepEqual(buttons.map((b) => [b.className, b.hasAttribute('data-no'), b.hasAttribute('data-yes'), b.textContent]), [
    ['big alt', true, false, 'CANCEL'],
    ['big', false, true, HOSTILE.path],
  ]);
  expect_no_injection(page);
});
