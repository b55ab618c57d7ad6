#!/usr/bin/env python3
"""End-to-end check of the installed program: started from its DESTDIR
(`cmake --install`), it shows its window, the window reports as its
application id and class the name of the installed desktop entry, so the
desktop ties the two together, and it carries its icon in several sizes.

Usage: installed_ui.py <installed program> <artifacts folder> <work folder>
"""

import os
import subprocess

import harness
from harness import check, close_window, icon_sizes, mapped, wait_until, windows_titled

TITLE = "TAVRO Books"


def x_property(wid, name):
    """The text values of a window property, as xprop prints them."""
    out = subprocess.run(["xprop", "-id", str(wid), name], capture_output=True, text=True).stdout
    if "=" not in out:
        return []
    return [v.strip().strip('"') for v in out.split("=", 1)[1].split(",")]


def scenario_installed_window():
    share = os.path.join(os.path.dirname(os.path.dirname(harness.PROGRAM)), "share", "applications")
    entries = sorted(name[:-len(".desktop")] for name in os.listdir(share) if name.endswith(".desktop"))
    check("one desktop entry is installed, named by the identifier", entries == [harness.IDENTIFIER], entries)
    entry = entries[0] if entries else ""

    stderr = open(os.path.join(harness.ARTIFACTS, "stderr-installed.txt"), "w")
    # Automation mode: PC discovery stays off the network.
    program = subprocess.Popen([harness.PROGRAM, "--automation"], stdout=subprocess.DEVNULL, stderr=stderr)
    try:
        shown = wait_until(lambda: [w for w in windows_titled(TITLE) if mapped(w[0])], 60)
        check("the installed program shows its window", shown, harness.x_windows())
        if not shown:
            return
        wid = shown[0][0]
        app_id = x_property(wid, "_GTK_APPLICATION_ID")
        wm_class = x_property(wid, "WM_CLASS")
        check("the window's application id is the desktop entry's name", app_id == [entry], (app_id, entry))
        check("the window's class is the desktop entry's name", wm_class == [entry, entry], (wm_class, entry))
        sizes = icon_sizes(wid)
        check("the window's icon comes in several sizes, 16 to 256 px",
              len(sizes) > 1 and (16, 16) in sizes and (256, 256) in sizes, sizes)
        close_window(wid)
        code = wait_until(lambda: program.poll() is not None, 20)
        check("closed, it ends with code 0", code and program.returncode == 0, program.poll())
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        stderr.close()


def main():
    harness.run_scenarios((scenario_installed_window,))


if __name__ == "__main__":
    main()
