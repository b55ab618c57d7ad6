// Pop-ups: a dimmed layer over the window with one centred box. At most one is
// open; opening another closes the first. The layer takes every click, and key
// presses inside it stop there, so the page's shortcuts never see them.

// Opens a box with the markup `content` and returns its close function. The
// handler gets every click inside the box that is not inside a [data-close]
// element, with the clicked element and the close function.
export function open_pop(content, handler) {
  const open = document.querySelector('.pop-wrap');
  if (open) {
    if (typeof open.__close === 'function') open.__close();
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
  };
  wrap.__close = close;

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
