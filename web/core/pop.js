// Pop-ups: a dimmed layer over the window with one centred box. At most one is
// open; opening another closes the first. The layer takes every click, and key
// presses inside it stop there, so the page's shortcuts never see them.

// The close function of each open wrap, so that the next pop-up closes the
// one before it properly; a wrap not made here is simply removed.
const closers = new WeakMap();

// Opens a box with the markup `content` and returns its close function. The
// handler gets every click inside the box that is not inside a [data-close]
// element, with the clicked element and the close function. `on_close` runs
// once, when the box has closed, whatever closed it.
export function open_pop(content, handler, on_close) {
  const open = document.querySelector('.pop-wrap');
  if (open) {
    const close_open = closers.get(open);
    if (close_open) close_open();
    else open.remove();
  }

  const wrap = document.createElement('div');
  wrap.className = 'pop-wrap';
  const box = document.createElement('div');
  box.className = 'pop';
  box.innerHTML = String(content);
  // The box takes the focus, so keys reach the wrap's own handling and not the
  // control under the layer that was pressed to open it.
  box.tabIndex = -1;
  wrap.appendChild(box);

  let closed = false;
  const close = () => {
    if (closed) return;
    closed = true;
    wrap.remove();
    if (on_close) on_close();
  };
  closers.set(wrap, close);

  wrap.addEventListener('mousedown', (e) => {
    if (e.target === wrap) close();
  });
  wrap.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Escape') close();
  });
  wrap.addEventListener('click', (e) => {
    const target = e.target;
    if (target.closest && target.closest('[data-close]')) {
      close();
      return;
    }
    if (handler) handler(target, close);
  });

  document.body.appendChild(wrap);
  box.focus({ preventScroll: true });
  return close;
}
