#!/usr/bin/env python3
"""End-to-end checks of the program's window and shell: the script bridge,
the manual window, audio served to the page, closing and quitting, the
folder picker, a second start, and an update that replaces the running
program.

Usage: shell_ui.py <program> <artifacts folder> <work folder>
Shares the WebDriver session and X11 helpers of harness.py.
"""

import base64
import glob
import json
import math
import os
import shutil
import struct
import subprocess
import time
import urllib.request
import wave

from harness import (DATA, IDENTIFIER, NEXT_VERSION, PAGE, PROGRAM, VERSION, WORK, AttachedSession, LoopbackServer,
                     Session, check, children_of, close_window, free_port, icon_sizes, mapped, min_size_hint,
                     open_page, port_open, run_scenarios, save_screenshot, thread_names, wait_until, web_processes,
                     windows_titled, x_windows)

# The pictures of icons/icon.ico, as the window hands them to the desktop.
WINDOW_ICON_SIZES = [(16, 16), (24, 24), (32, 32), (48, 48), (64, 64), (256, 256)]

def process_environment(pid):
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            entries = f.read().split(b"\0")
    except OSError:
        return None
    return dict(e.decode(errors="replace").split("=", 1) for e in entries if b"=" in e)


def check_page_painting(session):
    """Without a GPU render node (as on CI) the page's process paints with
    the CPU; the engine's GPU painting on the software GL renderer crashes it
    now and then."""
    if glob.glob("/dev/dri/renderD*") or "WEBKIT_SKIA_ENABLE_CPU_RENDERING" in os.environ:
        print("-- this machine has a GPU render node or chose the painting itself; painting not checked", flush=True)
        return
    pages = wait_until(lambda: web_processes(session.driver.pid), 10)
    painting = [(process_environment(pid) or {}).get("WEBKIT_SKIA_ENABLE_CPU_RENDERING") for pid in pages]
    check("without a GPU the page's process is told to paint with the CPU",
          painting and painting == ["1"] * len(painting), painting)
    # The engine names its painting threads; the page has painted by now.
    gpu_workers = [pid for pid in pages if "SkiaGPUWorker" in thread_names(pid)]
    check("without a GPU no page process has a GPU painting thread", not gpu_workers, gpu_workers)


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
            sizes = icon_sizes(mains[0][0])
            check("window icon in every size from 16 to 256 px", sizes == WINDOW_ICON_SIZES, sizes)
        folder = os.path.join(WORK, "data", IDENTIFIER)
        mode = os.stat(folder).st_mode & 0o777 if os.path.isdir(folder) else None
        check("data folder made for its owner alone", mode == 0o700, oct(mode) if mode is not None else folder)
        inner = s.run("return [window.innerWidth, window.innerHeight];")
        check("page fills the window", inner == [1180, 780], inner)
        check_page_painting(s)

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

        where = navigate_then_ask(s, "http://127.0.0.1:9/elsewhere")
        check("navigation off the origin refused", where == PAGE, where)
        where = navigate_then_ask(s, "file:///etc/hostname")
        check("a local file does not replace the page", where == PAGE, where)

        save_screenshot(s, "main-window.png")
    finally:
        s.end()


# A link to the URL clicked: the engine asks the shell about the navigation
# at once, before the call sent after it, and the shell answers each in turn;
# so once the call is answered, so is the navigation. A page that went away
# never answers, and the script fails.
NAVIGATE_THEN_ASK = """
const done = arguments[arguments.length - 1];
const link = document.createElement('a');
link.href = arguments[0];
document.body.appendChild(link);
link.click();
link.remove();
window.__TAVRO__.invoke('media_base', {}).then(() => done(location.href), () => done(location.href));
"""


def navigate_then_ask(s, url):
    """Where the page is once the engine has answered a navigation to `url`."""
    s.run_async(NAVIGATE_THEN_ASK, url)
    return s.run("return location.href;")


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
            sizes = icon_sizes(manuals[0][0])
            check("the manual window has the same icon", sizes == WINDOW_ICON_SIZES, sizes)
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
    first_err = os.path.join(WORK, "first-start-stderr.txt")
    with open(first_err, "wb") as err:
        first = subprocess.Popen([PROGRAM], stdout=subprocess.DEVNULL, stderr=err)
    try:
        up = wait_until(lambda: windows_titled("TAVRO Books"), 30)
        check("first start opens main", bool(up), x_windows())
        time.sleep(1)
        # Arguments that are not options are handed over and open nothing.
        second = subprocess.run([PROGRAM, "/folder", "book.m4b"], timeout=60, capture_output=True)
        check("second start exits 0", second.returncode == 0, second.returncode)
        # It paints nothing, so it says nothing of how pages are painted; the
        # first start, which paints, says it without a GPU.
        check("second start says nothing of the painting", b"page painting" not in second.stderr, second.stderr)
        if not glob.glob("/dev/dri/renderD*") and "WEBKIT_SKIA_ENABLE_CPU_RENDERING" not in os.environ:
            with open(first_err, "rb") as f:
                said = f.read().count(b"page painting")
            check("without a GPU the first start says once how pages are painted", said == 1, said)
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


def main():
    run_scenarios((scenario_window_and_bridge, scenario_manual, scenario_audio, scenario_close_and_quit,
                   scenario_close_ignored, scenario_bridge_goes_idle, scenario_picker_open,
                   scenario_second_start, scenario_update_and_restart))


if __name__ == "__main__":
    main()
