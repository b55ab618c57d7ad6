#!/usr/bin/env python3
"""End-to-end checks of the page in the real engine: the frame, the narrow and
wide layouts, stored settings across restarts, and text comparison under the
locale CI runs with (LANG=C.UTF-8).

Usage: page_ui.py <program> <artifacts folder> <work folder>
Shares the WebDriver session and X11 helpers of harness.py.
"""

import os

import harness
from harness import (Session, check, close_by_window_manager, frame_drawn, save_screenshot, set_inner_width,
                     wait_until)

PAGE = "tavro://localhost/index.html"
LOCALE_PAGE = "tavro://localhost/e2e/locale.html"

FRAME_SHAPE = """
const q = (s) => document.querySelector(s);
const app = q('#app');
return {
  order: [...app.children].map((e) => e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') + '.' + e.className),
  header: [...q('.lib > header').children].map((e) => e.tagName.toLowerCase() + '.' + (e.getAttribute('class') || '')),
  word: q('header .word').innerHTML,
  placeholder: q('#q').getAttribute('placeholder'),
  q_type: q('#q').getAttribute('type'),
  qx: q('#qx').className,
  gear: q('#gear').className + '|' + q('#gear').title,
  libbody: !!q('.lib > #libbody'),
  background: getComputedStyle(document.body).backgroundColor,
  header_display: getComputedStyle(q('header')).display,
  toast_opacity: getComputedStyle(q('#toast')).opacity,
};
"""

LAYOUT = """
document.body.classList.add('has-book');
const side = getComputedStyle(document.querySelector('#side'));
const mini = getComputedStyle(document.querySelector('#mini')).display;
document.body.classList.remove('has-book');
return {width: window.innerWidth, narrow_query: matchMedia('(max-width: 860px)').matches,
        side_position: side.position, mini: mini};
"""


def scenario_frame_and_layout():
    s = Session("page-frame")
    try:
        check("frame draws", frame_drawn(s))
        shape = s.run(FRAME_SHAPE)
        check("frame: children of #app in order",
              shape["order"] == ["div.lib", "aside#side.side hidden", "div#mini.mini", "div#toast.toast"], shape)
        check("frame: header holds logo, word mark, search and gear",
              shape["header"] == ["svg.logo", "div.word", "div.search", "button.icon-btn"], shape)
        check("frame: word mark", shape["word"] == "TAV<b>RO</b><sup>BOOKS</sup>", shape)
        check("frame: search box", shape["placeholder"] == "Search books, authors, series"
              and shape["q_type"] is None and shape["qx"] == "qx hidden", shape)
        check("frame: settings button", shape["gear"] == "icon-btn|Settings", shape)
        check("style sheet applies", shape["background"] == "rgb(13, 13, 18)"
              and shape["header_display"] == "flex" and shape["toast_opacity"] == "0", shape)
        version = s.run_async("const done = arguments[0];"
                              "import('/assets/app-Dgz9HyS6.js').then((m) => m.getVersion())"
                              ".then(done, (e) => done('failed: ' + e));")
        check("app module loads on demand and gives the version", version == harness.VERSION, version)
        save_screenshot(s, "page-frame-wide.png")

        rows = [(860, True), (861, False), (1180, False), (600, True)]
        for width, narrow in rows:
            if not set_inner_width(s, width):
                check("window resized to %d" % width, False, s.run("return window.innerWidth;"))
                continue
            got = s.run(LAYOUT)
            expected = {"width": width, "narrow_query": narrow,
                        "side_position": "fixed" if narrow else "static",
                        "mini": "flex" if narrow else "none"}
            check("layout at %d px is %s" % (width, "narrow" if narrow else "wide"), got == expected, got)
            if width == 860:
                save_screenshot(s, "page-frame-narrow.png")
    finally:
        s.end()


def scenario_settings_survive_restart():
    s = Session("page-store")
    try:
        frame_drawn(s)
        s.run("localStorage.setItem('books.sort', JSON.stringify('title'));"
              "localStorage.setItem('books.back', JSON.stringify(15));")
        code = close_by_window_manager(s)
        check("close saves and quits with code 0", code == 0, code)
    finally:
        s.end()
    s = Session("page-store-again")
    try:
        check("frame draws after a restart", frame_drawn(s))
        stored = s.run("return [localStorage.getItem('books.sort'), localStorage.getItem('books.back')];")
        check("stored settings survive a restart", stored == ['"title"', "15"], stored)
        # Values no check accepts: each must fall back to its default, and the
        # page must still draw. A volume of 1.5 would throw where the audio
        # element takes it, at script load.
        s.run("localStorage.setItem('books.vol', '1.5');"
              "localStorage.setItem('books.collapsed', 'null');"
              "localStorage.setItem('books.back', JSON.stringify('x'));"
              "localStorage.setItem('books.filter', JSON.stringify('nope'));")
        close_by_window_manager(s)
    finally:
        s.end()
    s = Session("page-bad-values")
    try:
        check("page draws with a bad stored books.vol", frame_drawn(s))
        stored = s.run("return localStorage.getItem('books.vol');")
        check("the bad value is still what was stored", stored == "1.5", stored)
        save_screenshot(s, "page-bad-settings.png")
    finally:
        s.end()


def scenario_locale():
    s = Session("page-locale")
    try:
        s.go(LOCALE_PAGE)
        wait_until(lambda: s.run("return !!window.e2e_locale;"), 20)
        facts = s.run("let c; try { new Intl.Collator('C'); c = 'made'; } catch (e) { c = e.name; }"
                      "return {language: navigator.language, collator_c: c,"
                      " page: window.e2e_locale.page_locale(),"
                      " default_order: ['owl', 'Owl', '~a', 'b'].sort(new Intl.Collator().compare)};")
        print("   engine under %s: %s" % (os.environ.get("LANG"), facts), flush=True)
        check("engine reports language C under LANG=C.UTF-8", facts["language"] == "C", facts)
        check("a collator of C throws", facts["collator_c"] == "RangeError", facts)
        check("page resolves the locale to en", facts["page"] == "en", facts)
        texts = s.run("return window.e2e_locale.sort_texts(['owl', 'Owl', '~a', 'Book 10', 'Book 2']);")
        check("sorting: ~ first, numbers by value, case ignored and stable",
              texts == ["~a", "Book 2", "Book 10", "owl", "Owl"], texts)
        names = s.run("return window.e2e_locale.sort_names(['Part 2', 'Part 10', 'part 1']);")
        check("group names sort without numeric order", names == ["part 1", "Part 10", "Part 2"], names)
    finally:
        s.end()


def main():
    harness.run_scenarios((scenario_frame_and_layout, scenario_settings_survive_restart, scenario_locale))


if __name__ == "__main__":
    main()
