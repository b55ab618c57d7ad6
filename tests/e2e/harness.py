#!/usr/bin/env python3
"""End-to-end checks of the real program, driven over plain HTTP WebDriver.

Usage: harness.py <program> <artifacts folder> <work folder>
Runs every scenario, prints one line per check, exits 1 when any fails.
Every socket goes to 127.0.0.1; the program is started by WebKitWebDriver
(through a small wrapper that records its exit code) or directly.
"""

import base64
import ctypes
import shutil
import json
import math
import os
import socket
import struct
import subprocess
import sys
import time
import traceback
import urllib.request
import wave

PROGRAM, ARTIFACTS, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
# The program's identity, handed down from the build (CMakeLists.txt).
VERSION = os.environ["TAVRO_VERSION"]
IDENTIFIER = os.environ["TAVRO_IDENTIFIER"]
# The version an update offers: the patch number one up. The update test
# writes it over the program's own text, so it must be as long.
_parts = VERSION.split(".")
NEXT_VERSION = ".".join(_parts[:-1] + [str(int(_parts[-1]) + 1)])
DATA = os.path.join(os.environ["XDG_DATA_HOME"], IDENTIFIER)
PAGE = "tavro://localhost/e2e/index.html"
failures = []


def check(name, ok, detail=""):
    print(("PASS " if ok else "FAIL ") + name + ("" if ok else "  -- " + str(detail)), flush=True)
    if not ok:
        failures.append(name)


def wait_until(predicate, limit=20.0, step=0.1):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# ---- X11: what a window manager would send when the user closes a window ----

class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def x_windows():
    """(id, title, width, height) of the top-level windows with a name."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        line = line.strip()
        if not line.startswith("0x") or '"' not in line:
            continue
        wid = int(line.split()[0], 16)
        title = line.split('"')[1]
        size = line.rsplit(")", 1)[-1].split()[0] if ")" in line else ""
        w, h = (size.split("+")[0].split("x") + ["0"])[:2] if "x" in size else ("0", "0")
        found.append((wid, title, int(w), int(h)))
    return found


def windows_titled(title):
    return [w for w in x_windows() if w[1] == title]


def mapped(wid):
    out = subprocess.run(["xwininfo", "-id", str(wid)], capture_output=True, text=True).stdout
    return "IsViewable" in out


def close_window(wid):
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = wid
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0
    x11.XSendEvent(display, wid, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def min_size_hint(wid):
    out = subprocess.run(["xprop", "-id", str(wid), "WM_NORMAL_HINTS"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "minimum size" in line:
            parts = line.split(":")[1].split()
            return int(parts[0]), int(parts[2])
    return None


# ---- WebDriver over plain HTTP ----

class Session:
    def __init__(self, tag):
        self.exit_file = os.path.join(WORK, "exit-" + tag)
        wrapper = os.path.join(WORK, "launch-" + tag)
        with open(wrapper, "w") as f:
            # The program's own messages (a sanitizer's report) go to the artifacts.
            f.write('#!/bin/sh\n"%s" "$@" 2>"%s"\necho $? > "%s"\n'
                    % (PROGRAM, os.path.join(ARTIFACTS, "stderr-" + tag + ".txt"), self.exit_file))
        os.chmod(wrapper, 0o755)
        self.port = free_port()
        self.driver = subprocess.Popen(["WebKitWebDriver", "--port=%d" % self.port],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: self._up(), 10)
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": wrapper, "args": ["--automation"]}}}}
        self.id = self.request("POST", "/session", caps)["sessionId"]

    def _up(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), 0.2):
                return True
        except OSError:
            return False

    def request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as answer:
                return json.loads(answer.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            raise RuntimeError("%s %s: %s" % (method, path, e.read()[:300]))

    def go(self, url):
        self.request("POST", "/session/%s/url" % self.id, {"url": url})

    def run(self, script, *args):
        return self.request("POST", "/session/%s/execute/sync" % self.id, {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        return self.request("POST", "/session/%s/execute/async" % self.id, {"script": script, "args": list(args)})

    def call(self, cmd, args=None):
        return self.run_async("const done = arguments[arguments.length - 1];"
                              "window.e2e.call(arguments[0], arguments[1]).then(done);", cmd, args)

    def exit_code(self, limit=20.0):
        def read():
            try:
                with open(self.exit_file) as f:
                    text = f.read().strip()
                    return text if text else None
            except OSError:
                return None
        code = wait_until(read, limit)
        return None if code is None else int(code)

    def end(self):
        try:
            self.request("DELETE", "/session/%s" % self.id, timeout=10)
        except Exception:
            pass
        self.driver.terminate()
        self.driver.wait(10)


def element(session, selector):
    """The WebDriver id of the first element matching the CSS selector."""
    found = session.request("POST", "/session/%s/element" % session.id, {"using": "css selector", "value": selector})
    return list(found.values())[0]


def after_frames(session):
    """Returns once two animation frames have passed: what the page last drew
    is laid out and on screen. Content far from the window (content-visibility)
    counts as hidden until then, so WebDriver would refuse a click on it."""
    session.run_async("const done = arguments[0];"
                      "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")


def click(session, selector):
    """A pointer click on the first element matching the selector, as a person's,
    once the last drawing is on screen."""
    after_frames(session)
    session.request("POST", "/session/%s/element/%s/click" % (session.id, element(session, selector)), {})


def type_into(session, selector, text):
    """Keystrokes into the first element matching the selector."""
    session.request("POST", "/session/%s/element/%s/value" % (session.id, element(session, selector)), {"text": text})


def save_screenshot(session, name):
    """Saves what the window shows as an artifact, after two animation frames
    so that the last change is on screen."""
    after_frames(session)
    png = session.request("GET", "/session/%s/screenshot" % session.id)
    path = os.path.join(ARTIFACTS, name)
    with open(path, "wb") as f:
        f.write(base64.b64decode(png))
    check("screenshot " + name, os.path.getsize(path) > 1000, path)


def open_page(session):
    session.go(PAGE)
    wait_until(lambda: session.run("return !!(window.e2e && window.e2e.listening);"), 20)


def invoke(session, cmd, args=None):
    """A command through the page's bridge: ['ok', value] or ['err', text]."""
    return session.run_async("const done = arguments[arguments.length - 1];"
                             "window.__TAVRO__.invoke(arguments[0], arguments[1])"
                             ".then((v) => done(['ok', v]), (e) => done(['err', String(e)]));", cmd, args or {})


def api(session, expression, *args):
    """An expression over the page's scripting interface, bound as `a`."""
    return session.run("const a = window.__booksApi; return (%s);" % expression, *args)


PLAYER_PAGE = "tavro://localhost/e2e/player.html"


def open_player_page(session):
    """The test page with the real player, once its frame is drawn."""
    session.go(PLAYER_PAGE)
    return wait_until(lambda: session.run("return !!(window.e2e_player && document.querySelector('#app header'));"), 20)


def player(session, call, *args):
    """An expression over the test page's player pieces, bound as `p`."""
    return session.run("const p = window.e2e_player; return (%s);" % call, *args)


def ffmpeg(*args):
    """Makes test media; stops the suite on any failure."""
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", *args], check=True)


# ---- scenarios ----

def scenario_window_and_bridge():
    s = Session("bridge")
    try:
        open_page(s)
        mains = windows_titled("TAVRO Books")
        check("one window titled TAVRO Books", len(mains) == 1, x_windows())
        if mains:
            check("window size 1180x780", mains[0][2:] == (1180, 780), mains[0])
            check("minimum size 360x560", min_size_hint(mains[0][0]) == (360, 560), min_size_hint(mains[0][0]))
        folder = os.path.join(WORK, "data", IDENTIFIER)
        mode = os.stat(folder).st_mode & 0o777 if os.path.isdir(folder) else None
        check("data folder made for its owner alone", mode == 0o700, oct(mode) if mode is not None else folder)
        inner = s.run("return [window.innerWidth, window.innerHeight];")
        check("page fills the window", inner == [1180, 780], inner)

        rows = [
            ("resolves: media_base", "media_base", {}, ["ok", ""]),
            ("resolves: storage_places", "storage_places", None,
             ["ok", [{"path": "/storage/emulated/0", "name": "Phone"}]]),
            ("rejects: missing key", "reveal", {},
             ["err", "invalid argument `path` of command `reveal`: the key is missing"]),
            ("rejects: wrong type", "reveal", {"path": 7},
             ["err", "invalid argument `path` of command `reveal`: found integer 7, expected a string"]),
            ("rejects: unknown command", "Quit", {}, ["err", "Command Quit not found"]),
            ("rejects: near miss of a command", "storage_place", {}, ["err", "Command storage_place not found"]),
            # The bridge reads the name whole: a NUL never cuts it down to a command.
            ("rejects: name cut at a NUL", "quit\u0000 please", {}, ["err", "Command quit\\u0000 please not found"]),
            ("rejects: command with a tail after a NUL", "media_base\u0000zzz", {},
             ["err", "Command media_base\\u0000zzz not found"]),
            ("rejects: a huge name, shown short", "x" * 1000000, {},
             ["err", "Command " + "x" * 64 + "\u2026 not found"]),
            ("rejects: a NUL in a path", "reveal", {"path": "/tmp\u0000/etc"},
             ["err", "invalid argument `path` of command `reveal`: a path may not hold a NUL character"]),
            ("app version for main", "plugin:app|version", {}, ["ok", VERSION]),
            ("window change refused", "plugin:window|set_size", {},
             ["err", "plugin:window|set_size not allowed by ACL"]),
            ("crash log empty", "crash_native", {}, ["ok", ""]),
        ]
        for name, cmd, args, expected in rows:
            got = s.call(cmd, args)
            check(name, got == expected, got)

        # Arguments that are not JSON at all, posted past the page's bridge.
        unreadable = s.run_async("const done = arguments[0];"
                                 "window.webkit.messageHandlers.tavro.postMessage({cmd: 'reveal', args: '{'})"
                                 ".then((v) => done(['ok', v]), (e) => done(['err', e.message || String(e)]));")
        check("rejects: arguments that cannot be read",
              unreadable == ["err", "invalid arguments of command `reveal`: the arguments could not be read "
                                    "(EOF while parsing an object at line 1 column 1)"], unreadable)
        check("program still runs after the refused names", s.call("media_base", {}) == ["ok", ""])

        confirm = s.run_async("const done = arguments[0];"
                              "const p = window.confirm('sure?');"
                              "Promise.resolve(p).then((v) => done(['ok', v, p instanceof Promise]),"
                              " (e) => done(['err', e, p instanceof Promise]));")
        check("confirm gives a promise, refused by the grant",
              confirm == ["err", "plugin:dialog|confirm not allowed by ACL", True], confirm)
        alert = s.run("return window.alert('hi') === undefined;")
        check("alert returns at once", alert is True, alert)

        s.run("location.href = 'http://127.0.0.1:9/elsewhere';")
        time.sleep(1)
        where = s.run("return location.href;")
        check("navigation off the origin refused", where == PAGE, where)
        s.run("location.href = 'file:///etc/hostname';")
        time.sleep(1)
        where = s.run("return location.href;")
        check("a local file does not replace the page", where == PAGE, where)

        save_screenshot(s, "main-window.png")
    finally:
        s.end()


def scenario_manual():
    s = Session("manual")
    try:
        open_page(s)
        first = s.call("manual_open", {})
        second = s.call("manual_open", {})
        check("manual_open resolves twice", first == ["ok", None] and second == ["ok", None], [first, second])
        manuals = wait_until(lambda: windows_titled("TAVRO Books - User Manual"), 10)
        time.sleep(0.5)
        manuals = windows_titled("TAVRO Books - User Manual")
        check("one manual window", len(manuals) == 1, x_windows())
        if manuals:
            check("manual window 1240x900", manuals[0][2:] == (1240, 900), manuals[0])
            check("manual minimum 420x320", min_size_hint(manuals[0][0]) == (420, 320))
            close_window(manuals[0][0])
            gone = wait_until(lambda: not windows_titled("TAVRO Books - User Manual"), 10)
            check("manual window closes normally", gone, x_windows())
            check("program keeps running after the manual closes", s.exit_code(1) is None)
            third = s.call("manual_open", {})
            reopened = wait_until(lambda: windows_titled("TAVRO Books - User Manual"), 10)
            check("manual opens again after being closed", third == ["ok", None] and len(reopened) == 1)
    finally:
        s.end()


def write_tone(path, seconds):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 8.0))) for i in range(8000 * seconds)))


def http_status(url):
    try:
        with urllib.request.urlopen(url, timeout=10) as answer:
            answer.read()
            return answer.status
    except urllib.error.HTTPError as e:
        return e.code


def scenario_audio():
    library = os.path.join(WORK, "library")
    outside = os.path.join(WORK, "outside")
    # The book's file is the person's own link to a file kept elsewhere.
    write_tone(os.path.join(outside, "tone.wav"), 20)
    os.makedirs(os.path.join(library, "Book"), exist_ok=True)
    path = os.path.join(library, "Book", "tone.wav")
    os.symlink(os.path.join(outside, "tone.wav"), path)
    s = Session("audio")
    try:
        open_page(s)
        added = s.call("add_root", {"path": library})
        check("library folder added", added == ["ok", None], added)
        s.run("window.e2e.audioPath = arguments[0];", path)
        button = s.request("POST", "/session/%s/element" % s.id, {"using": "css selector", "value": "#play"})
        element = list(button.values())[0]
        s.request("POST", "/session/%s/element/%s/click" % (s.id, element), {})
        result = wait_until(lambda: s.run("const a = window.e2e.audio; return a && a.done ? a : null;"), 30)
        ok = isinstance(result, dict) and "error" not in result
        check("audio plays through the file URL", ok and result.get("played", 0) > 0.3, result)
        check("audio knows its length", ok and abs(result.get("duration", 0) - 20) < 0.5, result)
        check("audio seeks", ok and 12 <= result.get("seeked", 0) < 14, result)
        if ok:
            url = result["url"]
            refused = s.run_async("const done = arguments[arguments.length - 1];"
                                  "const a = new Audio(arguments[0]);"
                                  "a.addEventListener('error', () => done('refused'));"
                                  "a.addEventListener('loadedmetadata', () => done('loaded'));"
                                  "a.load();",
                                  url.replace(url.split("/")[3], "0" * 32))
            check("file URL without the token refused", refused == "refused", refused)

        # Only what the page is handed: never the data folder's own files.
        os.makedirs(os.path.join(DATA, "covers"), exist_ok=True)
        shutil.copy(os.path.join(outside, "tone.wav"), os.path.join(DATA, "tone.wav"))
        with open(os.path.join(DATA, "covers", "c.png"), "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
        os.symlink("/proc/self/mem", os.path.join(library, "Book", "cover.png"))
        os.symlink(os.path.join(DATA, "settings.json"), os.path.join(library, "Book", "settings.mp3"))
        url_of = lambda p: s.run("return window.__TAVRO__.convertFileSrc(arguments[0]);", p)
        rows = [
            ("book file linked into the library", path, 200),
            ("cover cache", os.path.join(DATA, "covers", "c.png"), 200),
            ("settings", os.path.join(DATA, "settings.json"), 404),
            ("library", os.path.join(DATA, "library.json"), 404),
            ("audio file loose in the data folder", os.path.join(DATA, "tone.wav"), 404),
            ("cover that links to process memory", os.path.join(library, "Book", "cover.png"), 404),
            ("book file that links to the settings", os.path.join(library, "Book", "settings.mp3"), 404),
        ]
        for name, file_path, status in rows:
            got = http_status(url_of(file_path))
            check("file server: " + name, got == status, got)
    finally:
        s.end()


def scenario_close_and_quit():
    s = Session("quit")
    try:
        open_page(s)
        mains = windows_titled("TAVRO Books")
        if not mains:
            check("close: window present", False, x_windows())
            return
        close_window(mains[0][0])
        seen = wait_until(lambda: s.run("return window.e2e.closeSeen;"), 10)
        check("books-close reaches the page once", seen == 1, seen)
        check("books-close carries null", s.run("return window.e2e.payload;") is None)
        check("close is held back", mapped(mains[0][0]))
        try:
            s.run("window.__TAVRO__.invoke('quit');")
        except RuntimeError:
            pass  # the program may end before the script returns
        code = s.exit_code(20)
        check("quit ends the program with code 0", code == 0, code)
    finally:
        s.end()


def scenario_close_ignored():
    s = Session("ignore")
    try:
        open_page(s)
        mains = windows_titled("TAVRO Books")
        if not mains:
            check("close ignored: window present", False, x_windows())
            return
        closed_at = time.monotonic()
        close_window(mains[0][0])
        time.sleep(1)
        check("window stays while the fallback waits", mapped(mains[0][0]) and s.exit_code(0.1) is None)
        # A second close a second later does not push the end back.
        close_window(mains[0][0])
        seen = wait_until(lambda: s.run("return window.e2e.closeSeen;") == 2, 2)
        check("each close reaches the page", seen, s.run("return window.e2e.closeSeen;"))
        code = s.exit_code(20)
        waited = time.monotonic() - closed_at
        check("unanswered close ends the program with code 0", code == 0, code)
        # The fallback's three seconds, plus the time to notice the exit.
        check("the program ends about 3 s after the first close", 2.9 <= waited <= 4.5, waited)
    finally:
        s.end()


def scenario_bridge_goes_idle():
    """About ten seconds after the page's last call the web view lets its
    script context go; the program must live through that."""
    s = Session("idle")
    try:
        open_page(s)
        for _ in range(20):
            s.call("media_base", {})
        time.sleep(13)
        check("program outlives the bridge's idle time", s.exit_code(0.1) is None and
              s.call("media_base", {}) == ["ok", ""], s.exit_code(0.1))
    finally:
        s.end()


def scenario_picker_open():
    """The folder picker never holds the main loop: calls, quit and the close
    of the window all go on while it is open."""
    title = "Pick a folder with audiobooks"
    for ending in ("cancel", "close", "quit"):
        s = Session("picker-" + ending)
        try:
            open_page(s)
            s.run("window.e2e.pick = null;"
                  "window.e2e.call('pick_root', {}).then((v) => { window.e2e.pick = v; });")
            pickers = wait_until(lambda: windows_titled(title), 20)
            check(ending + ": picker shown", len(pickers) == 1, x_windows())
            if not pickers:
                continue
            check(ending + ": pick not answered while open", s.run("return window.e2e.pick;") is None)
            check(ending + ": other calls served meanwhile", s.call("media_base", {}) == ["ok", ""])
            if ending == "cancel":
                close_window(pickers[0][0])
                picked = wait_until(lambda: s.run("return window.e2e.pick;"), 10)
                check("closing the picker answers the pick as cancelled", picked == ["ok", ""], picked)
                check("program keeps running after the pick", s.exit_code(0.5) is None)
            elif ending == "close":
                close_window(windows_titled("TAVRO Books")[0][0])
                seen = wait_until(lambda: s.run("return window.e2e.closeSeen;"), 10)
                check("close of main reaches the page while picking", seen == 1, seen)
                code = s.exit_code(20)
                check("and the fallback ends the program with code 0", code == 0, code)
            else:
                asked_at = time.monotonic()
                try:
                    s.run("window.__TAVRO__.invoke('quit');")
                except RuntimeError:
                    pass  # the program may end before the script returns
                code = s.exit_code(20)
                check("quit while picking ends the program at once with code 0",
                      code == 0 and time.monotonic() - asked_at < 2.5, [code, time.monotonic() - asked_at])
        finally:
            s.end()


def scenario_second_start():
    first = subprocess.Popen([PROGRAM], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        up = wait_until(lambda: windows_titled("TAVRO Books"), 30)
        check("first start opens main", bool(up), x_windows())
        time.sleep(1)
        second = subprocess.run([PROGRAM, "--some", "/folder"], timeout=60, capture_output=True)
        check("second start exits 0", second.returncode == 0, second.returncode)
        check("first instance keeps running", first.poll() is None)
        with open("/proc/%d/comm" % first.pid) as f:
            comm = f.read().strip()
        # The first thread's name is the process's name in ps and top.
        check("process keeps its own name", comm == os.path.basename(PROGRAM)[:15], comm)
        check("still one main window", len(windows_titled("TAVRO Books")) == 1, x_windows())
        close_window(windows_titled("TAVRO Books")[0][0])
        code = first.wait(20)
        check("first instance ends with 0 after its close", code == 0, code)
    finally:
        if first.poll() is None:
            first.kill()


# ---- update: a signed copy of the program replaces the running one ----

class LoopbackServer:
    """An HTTP server on 127.0.0.1 (a free port) running `handler` on its own
    threads until `stop`."""

    def __init__(self, handler):
        import http.server
        import threading
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.httpd.server_address[1], path)

    def stop(self):
        self.httpd.shutdown()


class UpdateServer(LoopbackServer):
    """The update server's two answers on 127.0.0.1, with the Accept headers seen."""

    def __init__(self, package, signature):
        import http.server
        self.seen = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.seen.append((self.path, self.headers.get("Accept")))
                if self.path == "/updates/tavro-books.json":
                    body = json.dumps({"version": NEXT_VERSION, "notes": "Signed test build",
                                       "platforms": {"linux-x86_64": {"url": server.url("/pkg"),
                                                                      "signature": signature}}}).encode()
                elif self.path == "/pkg":
                    body = package
                else:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        super().__init__(Handler)


class AttachedSession(Session):
    """A WebDriver session on a program that already runs with this inspector port."""

    def __init__(self, inspector_port):
        self.exit_file = None
        self.port = free_port()
        self.driver = subprocess.Popen(["WebKitWebDriver", "--port=%d" % self.port,
                                        "--target=127.0.0.1:%d" % inspector_port],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: self._up(), 10)
        self.id = self.request("POST", "/session", {"capabilities": {}})["sessionId"]


def port_open(port):
    try:
        with socket.create_connection(("127.0.0.1", port), 0.2):
            return True
    except OSError:
        return False


def processes_running(path):
    """Process ids whose program image is the file at `path`."""
    target = os.stat(path)
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            st = os.stat("/proc/%s/exe" % pid)
        except OSError:
            continue
        if (st.st_dev, st.st_ino) == (target.st_dev, target.st_ino):
            found.append(int(pid))
    return found


def children_of(pid):
    """(pid, state, name) of each child process of `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        name, rest = stat.split("(", 1)[1].rsplit(")", 1)
        fields = rest.split()
        if int(fields[1]) == pid:
            found.append((int(entry), fields[0], name))
    return found


def scenario_update_and_restart():
    folder = os.path.join(WORK, "update")
    os.makedirs(os.path.join(folder, "bin"))
    installed = os.path.join(folder, "bin", "tavro-books")
    with open(PROGRAM, "rb") as f:
        program = f.read()
    with open(installed, "wb") as f:
        f.write(program)
    os.chmod(installed, 0o755)
    # The next version: the same program announcing NEXT_VERSION.
    package = program.replace(VERSION.encode() + b"\x00", NEXT_VERSION.encode() + b"\x00")
    check("next version made", package != program and len(package) == len(program))
    package_file = os.path.join(folder, "package")
    with open(package_file, "wb") as f:
        f.write(package)
    keys = os.path.join(folder, "keys")
    subprocess.run(["minisign", "-G", "-W", "-p", keys + ".pub", "-s", keys + ".key"], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    subprocess.run(["minisign", "-S", "-s", keys + ".key", "-m", package_file, "-x", package_file + ".minisig"],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    with open(keys + ".pub", "rb") as f:
        public_key = base64.b64encode(f.read()).decode()
    with open(package_file + ".minisig", "rb") as f:
        signature = base64.b64encode(f.read()).decode()

    server = UpdateServer(package, signature)
    inspector = free_port()
    env = dict(os.environ, TAVRO_UPDATE_ENDPOINT=server.url("/updates/tavro-books.json"),
               TAVRO_UPDATE_PUBKEY=public_key, WEBKIT_INSPECTOR_SERVER="127.0.0.1:%d" % inspector)
    running = subprocess.Popen([installed, "--automation"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    before = None
    try:
        before = AttachedSession(inspector)
        open_page(before)
        check("update: runs as " + VERSION, before.call("plugin:app|version") == ["ok", VERSION])
        offered = before.call("check_update")
        check("update: " + NEXT_VERSION + " offered",
              offered == ["ok", {"version": NEXT_VERSION, "notes": "Signed test build"}], offered)
        before.run("window.__TAVRO__.invoke('install_update'); return true;")

        def replaced():
            try:
                with open(installed, "rb") as f:
                    if f.read() != package:
                        return False
                # The running image is the new file once the program started it.
                return processes_running(installed) == [running.pid]
            except OSError:
                return False
        check("update: the new file is installed and started in place", wait_until(replaced, 60))
        try:
            before.end()
        except Exception:
            pass
        before = None
        mode = os.stat(installed).st_mode & 0o777
        check("update: the new file is 0755", mode == 0o755, oct(mode))
        check("update: the package was asked for as a binary",
              ("/pkg", "application/octet-stream") in server.seen, server.seen)

        wait_until(lambda: port_open(inspector), 30)
        after = AttachedSession(inspector)
        try:
            open_page(after)
            version = after.call("plugin:app|version")
            check("update: comes back up as " + NEXT_VERSION, version == ["ok", NEXT_VERSION], version)
            again = after.call("check_update")
            check("update: nothing newer for the new version", again == ["ok", None], again)
            time.sleep(1)
            check("update: one process left running",
                  running.poll() is None and processes_running(installed) == [running.pid],
                  processes_running(installed))
            check("update: one main window", len(windows_titled("TAVRO Books")) == 1, x_windows())

            def helpers_settled():
                kids = children_of(running.pid)
                networks = [k for k in kids if k[2].startswith("WebKitNetwork")]
                return kids if all(k[1] != "Z" for k in kids) and len(networks) == 1 else None
            check("update: the old program's web helpers are gone", wait_until(helpers_settled, 15),
                  children_of(running.pid))
            try:
                after.run("window.__TAVRO__.invoke('quit');")
            except RuntimeError:
                pass
            code = running.wait(20)
            check("update: the new program quits with 0", code == 0, code)
        finally:
            after.end()
    finally:
        if before is not None:
            before.end()
        if running.poll() is None:
            running.kill()
            running.wait(10)
        server.stop()


def run_scenarios(scenarios):
    """Runs each scenario in turn, a failing one counting as one failed
    check; exits 1 when any check failed."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    for scenario in scenarios:
        print("== " + scenario.__name__, flush=True)
        try:
            scenario()
        except Exception:
            traceback.print_exc()
            check(scenario.__name__ + " ran to the end", False)
    print("%d failed" % len(failures) if failures else "all passed", flush=True)
    sys.exit(1 if failures else 0)


def main():
    run_scenarios((scenario_window_and_bridge, scenario_manual, scenario_audio, scenario_close_and_quit,
                   scenario_close_ignored, scenario_bridge_goes_idle, scenario_picker_open,
                   scenario_second_start, scenario_update_and_restart))


if __name__ == "__main__":
    main()
