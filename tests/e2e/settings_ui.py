#!/usr/bin/env python3
"""End-to-end checks of the settings box in the real program: it opens from
the gear, a jump length chosen there survives a restart, USER MANUAL opens
one manual window, CHECK FOR UPDATES asks a loopback update server, and an
idea reaches a loopback idea endpoint (and what the page says when that
endpoint leaves out the header that lets the page read its reply).

Usage: settings_ui.py <program> <artifacts folder> <work folder>
Shares the WebDriver session and helpers of harness.py.
"""

import http.server
import json
import os
import time

import harness
from harness import (Session, check, click, close_by_window_manager, close_window, frame_drawn, save_screenshot,
                     type_into, wait_until, windows_titled)

BOX_TEXT = "const b = document.querySelector('.pop'); return b ? b.textContent : null;"


def open_settings(s):
    """Opens the box from the gear; gives its about line once the version is in."""
    click(s, "#gear")
    return wait_until(lambda: s.run(
        "const h = document.querySelector('.pop h3'); const a = document.querySelector('#about');"
        "return h && h.textContent === 'SETTINGS' && a.textContent !== 'TAVRO Books' && a.textContent;"), 10)


class Endpoint(harness.LoopbackServer):
    """A loopback HTTP server that answers every request with `reply` and
    records what it got; `allow_origin` says whether the reply carries the
    header that lets the page read it."""

    def __init__(self, reply, allow_origin=True):
        self.seen = []
        endpoint = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                endpoint.seen.append({"path": self.path, "type": self.headers.get("Content-Type"),
                                      "body": self.rfile.read(length).decode("utf-8", "replace")})
                self.answer()

            def do_GET(self):
                endpoint.seen.append({"path": self.path})
                self.answer()

            def answer(self):
                data = json.dumps(reply).encode()
                self.send_response(200)
                if allow_origin:
                    self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        super().__init__(Handler)


def scenario_settings_box_and_restart():
    s = Session("settings")
    try:
        frame_drawn(s)
        about = open_settings(s)
        check("the gear opens the settings box", about is not None)
        check("the about line carries the version", about == "TAVRO Books " + harness.VERSION, about)
        text = s.run(BOX_TEXT) or ""
        check("the box lists its sections", all(w in text for w in (
            "LIBRARY FOLDERS", "No folders yet.", "PLACES WITH YOUR PHONE", "BUTTONS", "KEYS", "HELP")), text)
        save_screenshot(s, "settings-box.png")
        click(s, '#o-back option[value="10"]')
        stored = wait_until(lambda: s.run("return localStorage.getItem('books.back');") == "10", 5)
        check("choosing 10 s stores the back jump at once", stored, s.run("return localStorage.getItem('books.back');"))
        click(s, "[data-close]")
        code = close_by_window_manager(s)
        check("the program closes with 0", code == 0, code)
    finally:
        s.end()
    s = Session("settings-again")
    try:
        frame_drawn(s)
        open_settings(s)
        shown = s.run("return [document.querySelector('#o-back').value, document.querySelector('#o-fwd').value];")
        check("after a restart the box shows the stored jump lengths", shown == ["10", "30"], shown)
    finally:
        s.end()


def scenario_user_manual():
    s = Session("settings-manual")
    try:
        frame_drawn(s)
        for press in (1, 2):
            open_settings(s)
            click(s, "[data-man]")
            wait_until(lambda: windows_titled("TAVRO Books - User Manual"), 10)
            time.sleep(0.5)
            manuals = windows_titled("TAVRO Books - User Manual")
            check("USER MANUAL press %d: one manual window" % press, len(manuals) == 1, harness.x_windows())
            check("USER MANUAL press %d: the settings box closed" % press, s.run("return !document.querySelector('.pop-wrap');"))
        # The manual window's page and pictures come from the embedded files.
        served = s.run_async(
            "const done = arguments[0];"
            "Promise.all(['/manual/index.html', '/manual/img/library.png', '/manual/img/narrow_player.png'].map("
            "(u) => fetch(u).then((r) => r.blob()).then((b) => [b.type, b.size]))).then(done, (e) => done(String(e)));")
        check("the manual page and its pictures are served",
              isinstance(served, list) and served[0][0].startswith("text/html")
              and all(t == "image/png" and n > 1000 for t, n in served[1:]), served)
        for m in windows_titled("TAVRO Books - User Manual"):
            close_window(m[0])

        # The manual page itself in the real engine, with real layout: the
        # contents highlight, the picture viewer, the narrow layout.
        s.go("tavro://localhost/manual/index.html")
        wait_until(lambda: s.run("return document.readyState === 'complete';"), 10)
        marked = "return [...document.querySelectorAll('#toc a.on')].map((a) => a.textContent);"
        check("manual: the first contents link is marked at the top", s.run(marked) == ["Quick start"], s.run(marked))
        s.run("window.scrollTo(0, document.getElementById('settings').offsetTop - 100);")
        wait_until(lambda: s.run(marked) == ["Settings"], 5)
        check("manual: a heading within 120 px of the top marks its link", s.run(marked) == ["Settings"], s.run(marked))
        pictures = s.run("return [...document.querySelectorAll('figure img')].map((i) => [i.complete, i.naturalWidth]);")
        check("manual: all 13 pictures load", len(pictures) == 13 and all(c and w > 0 for c, w in pictures), pictures)
        click(s, 'figure img[src="img/settings.png"]')
        zoom = "return getComputedStyle(document.getElementById('zoom')).display;"
        check("manual: a picture opens in the viewer", s.run(zoom) == "flex", s.run(zoom))
        s.request("POST", "/session/%s/actions" % s.id, {"actions": [{"type": "key", "id": "k", "actions": [
            {"type": "keyDown", "value": "\ue00c"}, {"type": "keyUp", "value": "\ue00c"}]}]})
        check("manual: Escape closes the viewer", wait_until(lambda: s.run(zoom) == "none", 5), s.run(zoom))
        s.request("POST", "/session/%s/window/rect" % s.id, {"width": 880, "height": 700})
        narrow = "return [getComputedStyle(document.getElementById('toc')).display, window.innerWidth];"
        shown = wait_until(lambda: s.run(narrow)[0] == "none" and s.run(narrow), 5)
        check("manual: at 900 px or less the contents column is hidden", bool(shown), s.run(narrow))
        save_screenshot(s, "manual-narrow.png")
    finally:
        s.end()


def scenario_check_for_updates():
    manifest = {"version": harness.NEXT_VERSION, "notes": "Faster scans",
                "platforms": {"linux-x86_64": {"url": "http://127.0.0.1:9/none", "signature": "none"}}}
    server = Endpoint(manifest)
    os.environ["TAVRO_UPDATE_ENDPOINT"] = server.url("/updates/tavro-books.json")
    try:
        s = Session("settings-update")
        try:
            frame_drawn(s)
            open_settings(s)
            click(s, "[data-upd]")
            shown = wait_until(lambda: s.run(
                "const h = document.querySelector('.pop h3');"
                "return h && h.textContent === 'UPDATE READY' && document.querySelector('.pop').textContent;"), 20)
            check("CHECK FOR UPDATES shows the update box", bool(shown), s.run(BOX_TEXT))
            check("the box names the offered version and its notes",
                  bool(shown) and ("TAVRO Books " + harness.NEXT_VERSION) in shown and "Faster scans" in shown, shown)
            check("the loopback update server was asked",
                  any(r.get("path") == "/updates/tavro-books.json" for r in server.seen), server.seen)
            save_screenshot(s, "settings-update-box.png")
            click(s, "[data-close]")
        finally:
            s.end()
    finally:
        del os.environ["TAVRO_UPDATE_ENDPOINT"]
        server.stop()


def send_idea(tag, endpoint):
    """Opens the idea form from the settings box, sends a text and gives the
    message line once the sending has ended."""
    os.environ["TAVRO_IDEA_ENDPOINT"] = endpoint.url("/api/idea.php")
    try:
        s = Session(tag)
    finally:
        del os.environ["TAVRO_IDEA_ENDPOINT"]
    try:
        frame_drawn(s)
        open_settings(s)
        click(s, "[data-idea]")
        wait_until(lambda: s.run("return !!document.querySelector('.idea-box textarea');"), 10)
        type_into(s, ".idea-box textarea", "  Please add a narrator filter.  ")
        type_into(s, ".idea-box input", "reader@example.invalid")
        click(s, ".idea-box .go")
        message = wait_until(lambda: s.run(
            "const m = document.querySelector('.idea-msg');"
            "return m && m.textContent !== 'Sending...' && m.textContent !== '' && [m.className, m.textContent];"), 20)
        draft = s.run("return localStorage.getItem('idea.draft');")
        agent = s.run("return navigator.userAgent;")
        return message, draft, agent
    finally:
        s.end()


def scenario_idea_form():
    endpoint = Endpoint({"ok": True})
    try:
        message, draft, agent = send_idea("settings-idea", endpoint)
        check("the idea is sent", message == ["idea-msg ok", "Sent - thank you!"], message)
        check("and its draft is gone", draft is None, draft)
        check("one POST reached the loopback endpoint", len(endpoint.seen) == 1, endpoint.seen)
        if endpoint.seen:
            got = endpoint.seen[0]
            body = json.loads(got["body"])
            check("the request: path, type and the JSON text's keys in order",
                  got["path"] == "/api/idea.php" and got["type"] == "text/plain"
                  and list(body) == ["app", "ver", "os", "text", "from"], got)
            check("the message", body == {"app": "TAVRO Books", "ver": harness.VERSION, "os": "Linux",
                                          "text": "Please add a narrator filter.", "from": "reader@example.invalid"},
                  [body, agent])
    finally:
        endpoint.stop()

    # Without Access-Control-Allow-Origin the text arrives, but the engine
    # keeps the reply from the page, which can only say it failed.
    blind = Endpoint({"ok": True}, allow_origin=False)
    try:
        message, draft, _ = send_idea("settings-idea-blind", blind)
        check("without the header the POST still arrives", len(blind.seen) == 1, blind.seen)
        check("but the page reports a network failure and keeps the text",
              message == ["idea-msg bad", "Couldn't reach the website - no internet? Your text is kept - try again later."]
              and draft is not None, [message, draft])
    finally:
        blind.stop()


def main():
    harness.run_scenarios((scenario_settings_box_and_restart, scenario_user_manual, scenario_check_for_updates,
                           scenario_idea_form))


if __name__ == "__main__":
    main()
