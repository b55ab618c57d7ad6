#!/usr/bin/env python3
"""The end-to-end harness: the real program driven over plain HTTP WebDriver.

Each suite script (shell_ui.py, page_ui.py, ...) is run as
<script> <program> <artifacts folder> <work folder>, imports this module for
its sessions, checks and X11 helpers, and for every book, library and helper
that more than one suite uses (no suite imports another), and ends in
run_scenarios, which prints one line per check and exits 1 when any fails.
Every socket goes to 127.0.0.1; the program is started by WebKitWebDriver
(through a small wrapper that records its exit code) or directly.
"""

import base64
import ctypes
import glob
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
import traceback
import urllib.request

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


def x11_library():
    """libX11, with the types of the calls the harness makes; loaded once."""
    global _x11
    if _x11 is None:
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        _x11 = x11
    return _x11


_x11 = None


def close_window(wid):
    x11 = x11_library()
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


class XPointer:
    """The mouse as the X server has it (XTest): the pointer moved over a
    point of a window, and the wheel turned by notches, as a person's mouse
    gives them, so that the engine scrolls as it does for a person."""

    def __init__(self):
        self.x11 = x11_library()
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)

    def move_to(self, wid, x, y):
        """The pointer to (x, y) of the window's content, below any bar of
        its own at the top (`y` counted from the content's top edge)."""
        out = subprocess.run(["xwininfo", "-id", str(wid)], capture_output=True, text=True).stdout
        facts = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        left = int(facts["Absolute upper-left X"])
        top = int(facts["Absolute upper-left Y"])
        self.xtst.XTestFakeMotionEvent(self.display, -1, left + x, top + y, 0)
        self.x11.XFlush(self.display)

    def wheel(self, notches, apart=0.015):
        """`notches` of the wheel, up when negative, `apart` seconds apart."""
        button = 4 if notches < 0 else 5
        for k in range(abs(notches)):
            if k:
                time.sleep(apart)
            self.xtst.XTestFakeButtonEvent(self.display, button, 1, 0)
            self.xtst.XTestFakeButtonEvent(self.display, button, 0, 0)
            self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def min_size_hint(wid):
    out = subprocess.run(["xprop", "-id", str(wid), "WM_NORMAL_HINTS"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "minimum size" in line:
            parts = line.split(":")[1].split()
            return int(parts[0]), int(parts[2])
    return None


def icon_sizes(wid):
    """(width, height) of each picture of the window's _NET_WM_ICON, in order."""
    out = subprocess.run(["xprop", "-id", str(wid), "-notype", "-f", "_NET_WM_ICON", "32c", " = $0+",
                          "_NET_WM_ICON"], capture_output=True, text=True).stdout
    if "=" not in out:
        return []
    try:
        values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    except ValueError:
        return []
    sizes, at = [], 0
    # Each picture: its width, its height, then one value per pixel.
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        sizes.append((width, height))
        at += 2 + width * height
    return sizes


# ---- processes ----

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


def web_processes(root):
    """Process ids of the engine's live page processes anywhere below `root`
    (the program, or the driver that started it; a sandbox may stand
    between). A killed one that is not yet reaped does not count."""
    found = []
    stack = [root]
    while stack:
        for pid, state, name in children_of(stack.pop()):
            stack.append(pid)
            if name.startswith("WebKitWebProces") and state != "Z":
                found.append(pid)
    return found


def thread_names(pid):
    """The names of a process's threads (cut to 15 bytes by the system)."""
    names = []
    for task in glob.glob("/proc/%d/task/*/comm" % pid):
        try:
            with open(task) as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return names


def page_drawn(pid):
    """Whether a page process has started its compositor's thread, which the
    engine does once the page it loaded is laid out to be drawn."""
    return any(name.endswith("Compositor") for name in thread_names(pid))


# ---- WebDriver over plain HTTP ----

# The program's stderr files of the sessions started by the scenario that runs.
session_logs = []


class Session:
    def __init__(self, tag):
        self.exit_file = os.path.join(WORK, "exit-" + tag)
        session_logs.append(os.path.join(ARTIFACTS, "stderr-" + tag + ".txt"))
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

    def program_pid(self):
        """The program's process id, below the driver and the wrapper; None
        once it has ended."""
        program = os.path.realpath(PROGRAM)
        stack = [self.driver.pid]
        while stack:
            for pid, state, _ in children_of(stack.pop()):
                try:
                    if state != "Z" and os.path.realpath("/proc/%d/exe" % pid) == program:
                        return pid
                except OSError:
                    pass
                stack.append(pid)
        return None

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
    is laid out and on screen, so WebDriver would not refuse a click on it.
    WebKitWebDriver now and then answers a frame wait with "Could not parse
    script result" while the page redraws; waiting for frames again is
    harmless, so that answer is tried again, a few times."""
    for attempt in range(3):
        try:
            session.run_async("const done = arguments[0];"
                              "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
            return
        except RuntimeError as e:
            if "Could not parse script result" not in str(e) or attempt == 2:
                raise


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
    """An expression over the page's scripting interface, bound as `a`; None
    while a page that is still loading has not defined it, so that a wait
    goes on waiting instead of failing on a restart."""
    return session.run("const a = window.__booksApi; if (!a) return null; return (%s);" % expression, *args)


def frame_drawn(s):
    return wait_until(lambda: s.run("return !!document.querySelector('#app .lib header #q');"), 20)


def set_inner_width(s, width, height=700):
    """Resizes the window until the page is `width` CSS pixels wide. The page
    takes a new size after the window has it: its inner width is read once it
    reports the window's new outer size."""
    outer = width
    for _ in range(3):
        rect = s.request("POST", "/session/%s/window/rect" % s.id, {"width": outer, "height": height})
        size = [rect["width"], rect["height"]]
        wait_until(lambda: s.run("return [outerWidth, outerHeight];") == size, 10)
        inner = s.run("return window.innerWidth;")
        if inner == width:
            return True
        outer += width - inner
    return s.run("return window.innerWidth;") == width


def close_by_window_manager(s):
    """Closes the main window as a person would; the page saves and quits."""
    mains = windows_titled("TAVRO Books")
    if not mains:
        return None
    close_window(mains[0][0])
    return s.exit_code(20)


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


def list_library_folders(*folders):
    """Lists library folders in settings.json before the program starts, after
    the ones listed already. The program's start then rescans them and the
    page follows that rescan from its start: a folder added through the bridge
    behind a running page shows only if something reloads the library after
    its rescan ends, and nothing promises that."""
    path = os.path.join(DATA, "settings.json")
    try:
        with open(path) as f:
            settings = json.load(f)
    except (OSError, ValueError):
        settings = {}
    roots = settings.get("roots") or []
    roots += [folder for folder in folders if folder not in roots]
    os.makedirs(DATA, exist_ok=True)
    with open(path, "w") as f:
        json.dump({"roots": roots, "sabp_done": settings.get("sabp_done") or []}, f)


# ---- books made at test time ----

CHAPTERS = """;FFMETADATA1
title=Lantern Road
artist=Ann Vale
album=Lantern Road
[CHAPTER]
TIMEBASE=1/1000
START=0
END=10000
title=Opening
[CHAPTER]
TIMEBASE=1/1000
START=10000
END=30000
title=The Road
"""


def make_books(folder):
    """Under `folder`: "Ann Vale/Lantern Road" (an M4B of 30 s, chapters at 0
    and 10 s) and "Bo Reed/Twofold" (two MP3 files of 8 s)."""
    lantern = os.path.join(folder, "Ann Vale", "Lantern Road")
    twofold = os.path.join(folder, "Bo Reed", "Twofold")
    os.makedirs(lantern, exist_ok=True)
    os.makedirs(twofold, exist_ok=True)
    meta = os.path.join(WORK, "chapters.txt")
    with open(meta, "w") as f:
        f.write(CHAPTERS)
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-i", meta, "-map", "0:a",
           "-map_metadata", "1", "-map_chapters", "1", "-c:a", "aac", "-b:a", "48k", "-f", "mp4",
           os.path.join(lantern, "Lantern Road.m4b"))
    for i, freq in ((1, 300), (2, 500)):
        ffmpeg("-f", "lavfi", "-i", "sine=frequency=%d:duration=8" % freq, "-c:a", "libmp3lame", "-b:a", "32k",
               "-metadata", "title=Part %d" % i, "-metadata", "artist=Bo Reed", "-metadata", "album=Twofold",
               os.path.join(twofold, "%02d.mp3" % i))


# The M4B with chapters of make_books, made in the library folder most
# suites list.
LANTERN = os.path.join(os.environ["HOME"], "Audiobooks", "Ann Vale", "Lantern Road")


# ---- a generated library of a few thousand books, only the cards near the
# window in the document ----

LOOSE = 2600        # the long "Books" shelf
SERIES = 100        # then 100 series of three
FINISHED_EVERY = 97
FAR = 2500          # the book played from far down; its one file is real
TONE = os.path.join(os.environ["HOME"], "Audiobooks")


def book_id(i):
    return "%s/Book %05d" % (TONE, i)


def far_folder():
    """The played book's folder: with no library folder listed, the file server
    hands out only what lies in the data folder's downloaded books, so its one real
    file sits there."""
    return os.path.join(DATA, "pcbooks", "play", "Book %05d" % FAR)


def book_record(i, title, series="", order="", folder=None, dur=60.0):
    """A book of one file as library.json keeps it, with the id of place `i`."""
    folder = folder or book_id(i)
    return {"id": book_id(i), "title": title, "author": "Ann Lee", "series": series, "order": order, "dir": folder,
            "files": [{"path": folder + "/01.mp3", "rel": "01.mp3", "dur": dur, "size": 1000, "start": 0}],
            "chapters": [], "dur": dur, "cover": "", "cover_file": "", "hidden_copies": 0, "sabp": []}


def write_library(books, progress):
    """library.json, progress.json and settings.json in the data folder: no
    library folder, so no rescan replaces the library. The page's stored
    state goes (its last book, chip and sort), so that a scenario run again
    after the engine's page process crashed starts as the first run did: a
    book played before the crash would otherwise come back as the current
    one."""
    shutil.rmtree(os.path.join(DATA, "webview"), ignore_errors=True)
    os.makedirs(DATA, exist_ok=True)
    with open(os.path.join(DATA, "library.json"), "w") as f:
        json.dump(books, f)
    with open(os.path.join(DATA, "progress.json"), "w") as f:
        json.dump(progress, f)
    with open(os.path.join(DATA, "settings.json"), "w") as f:
        json.dump({"roots": [], "sabp_done": []}, f)


def make_library():
    """The long shelf, the series of three after it, a finished book every
    FINISHED_EVERY and the far book with its real file."""
    books = []
    for i in range(LOOSE + 3 * SERIES):
        series = "" if i < LOOSE else "Saga %03d" % ((i - LOOSE) // 3)
        title = "Book %05d" % i
        if i == LOOSE - 1:
            title = "Zanzibar Quokka"       # the only match of its search
        if i == LOOSE - 2:
            title = "Aardvark Tales"        # first by title
        far = i == FAR
        books.append(book_record(i, title, series, str((i - LOOSE) % 3 + 1) if series else "",
                                 folder=far_folder() if far else None,
                                 dur=900.0 if far else 60.0))  # the played book lasts the whole scenario
    progress = {book_id(i): {"rel": "01.mp3", "t": 60.0, "speed": 1, "fin": True, "at": 1000 + i, "marks": [], "src": ""}
                for i in range(0, LOOSE, FINISHED_EVERY)}
    write_library(books, progress)
    os.makedirs(far_folder(), exist_ok=True)
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=900", "-c:a", "libmp3lame", "-q:a", "9",
           far_folder() + "/01.mp3")
    return books


CARD_IDS = "return [...document.querySelectorAll('.shelves .card:not(.grp)')].map((c) => c.dataset.id);"


# The columns of the grid with the most cards in the document.
COLUMNS = """
const grids = [...document.querySelectorAll('.shelves .grid')].map((g) => g.querySelectorAll(':scope > .card'));
const cards = grids.sort((a, b) => b.length - a.length)[0] || [];
if (!cards.length) return 0;
const top = cards[0].getBoundingClientRect().top;
return [...cards].filter((c) => c.getBoundingClientRect().top === top).length;
"""


def card_ids(s):
    return s.run(CARD_IDS)


def card(i):
    return '.card[data-id="%s"]' % book_id(i)


def panel_title(s):
    return s.run("const t = document.querySelector('#side .bk .title'); return t && t.textContent;")


def press_key(s, key):
    s.request("POST", "/session/%s/actions" % s.id, {"actions": [{"type": "key", "id": "kb", "actions": [
        {"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]})


# ---- servers and sessions for the scenarios ----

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


class Program:
    """The program started directly with the engine's remote inspector on a
    free port; with `own_group`, in a process group of its own, as a terminal
    starts a command. The death of a page process ends the WebDriver session
    driving that page, so each check after one attaches a new session."""

    def __init__(self, tag, own_group=False):
        self.inspector = free_port()
        self.stderr = open(os.path.join(ARTIFACTS, "stderr-" + tag + ".txt"), "w")
        env = dict(os.environ, WEBKIT_INSPECTOR_SERVER="127.0.0.1:%d" % self.inspector)
        self.process = subprocess.Popen([PROGRAM, "--automation"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr, process_group=0 if own_group else None)
        wait_until(lambda: port_open(self.inspector), 30)
        self.session = AttachedSession(self.inspector)

    def attach_again(self):
        self.session.end()
        self.session = AttachedSession(self.inspector)
        return self.session

    def kill_page_process(self):
        """Kills every page process of the program; gives the ids killed."""
        killed = web_processes(self.process.pid)
        for pid in killed:
            os.kill(pid, signal.SIGKILL)
        return killed

    def exit_code(self, limit):
        try:
            return self.process.wait(limit)
        except subprocess.TimeoutExpired:
            return None

    def failure_log(self):
        with open(self.stderr.name, errors="replace") as f:
            return f.read()

    def end(self):
        self.session.end()
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.stderr.close()


# What the program logs when the engine's page process crashed under it.
PAGE_CRASHED = "its web process crashed"


def program_messages(limit=20):
    """The last lines the program wrote to stderr in the scenario's sessions,
    without the session bus's chatter."""
    lines = []
    for path in session_logs:
        try:
            with open(path, errors="replace") as f:
                lines += [line.rstrip("\n") for line in f if "dbus-daemon" not in line and "SpiRegistry" not in line]
        except OSError:
            pass
    return lines[-limit:]


def run_scenarios(scenarios):
    """Runs each scenario in turn, a failing one counting as one failed
    check; exits 1 when any check failed. A failing scenario prints what the
    program wrote to stderr. The engine's page process (not the program) can
    crash in the system's software renderer; the program brings the page
    back, but the WebDriver session driving it ends. A scenario whose session
    ended so is run once more, and says so; a second such crash fails it.
    The count of such reruns ends the suite's output."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    reruns = 0
    for scenario in scenarios:
        for attempt in (1, 2):
            print("== " + scenario.__name__ + ("" if attempt == 1 else " (again)"), flush=True)
            del session_logs[:]
            try:
                scenario()
                break
            except Exception as e:
                traceback.print_exc()
                messages = program_messages()
                print("-- the program's last messages:\n" + "\n".join(messages), flush=True)
                if attempt == 1 and "page crash" in str(e) and any(PAGE_CRASHED in m for m in messages):
                    print("-- the engine's page process crashed; running the scenario again", flush=True)
                    reruns += 1
                    continue
                check(scenario.__name__ + " ran to the end", False)
                break
    # Printed every time, so that a rise in the engine's crashes shows in CI's log.
    print("scenarios run again after a page crash: %d" % reruns, flush=True)
    print("%d failed" % len(failures) if failures else "all passed", flush=True)
    sys.exit(1 if failures else 0)
