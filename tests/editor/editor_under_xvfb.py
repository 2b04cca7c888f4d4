#!/usr/bin/env python3
"""The real kardo-edit window on a virtual X server.

Runs kardo-edit in a copy of the game's files: a key selects a brick, a click places it and
"s" saves it; "t" test-plays, "q" there comes back and "q" quits with exit code 0. With
unsaved changes a closed window asks first: a close during a test-play ends the play and
asks, a second close quits without saving (exit code 0); a close in the editor asks, and
"s" then saves and quits.

Exit codes: 0 passed, 1 failed, 77 skipped (Xvfb is not installed, outside CI). The X
server and window helpers are the game's window test's.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import window_under_xvfb as xvfb  # noqa: E402


def find_window(env):
    out = subprocess.run(["xdotool", "search", "--sync", "--name", "^Kardo level editor$"],
                         env=env, stdout=subprocess.PIPE, text=True, timeout=20).stdout.split()
    xvfb.check(out, "the kardo-edit window did not appear")
    return out[0]


def xdotool(env, *arguments):
    subprocess.run(["xdotool", *arguments], env=env, check=True, timeout=10)


def click_cell(env, window, row, column):
    """A left click (press and release at once) on the middle of a cell of the field."""
    x, y, width, height = xvfb.geometry(window, env)
    gx, gy = 24 * column + 12, 10 * row + 5
    xdotool(env, "mousemove", str(x + int((gx + 0.5) * width / 321)),
            str(y + int((gy + 0.5) * height / 201)))
    time.sleep(0.2)
    xdotool(env, "click", "1")


def start(args, work, env):
    editor = subprocess.Popen([args.editor, "--scale", "2", "new.txt"], cwd=work, env=env,
                              stdout=subprocess.DEVNULL)
    window = find_window(env)
    time.sleep(0.5)
    xdotool(env, "windowfocus", window)
    return editor, window


def run(args, display):
    env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY")}
    env["DISPLAY"] = display
    work = tempfile.mkdtemp(prefix="kardo-edit-xvfb-")
    editor = None
    try:
        for name in os.listdir(args.assets):
            source = os.path.join(args.assets, name)
            if os.path.isfile(source):
                shutil.copy(source, work)
        level = os.path.join(work, "new.txt")

        editor, window = start(args, work, env)
        xdotool(env, "key", "4")
        click_cell(env, window, 2, 2)
        time.sleep(0.3)
        xdotool(env, "key", "s")
        time.sleep(0.3)
        xvfb.check(os.path.exists(level), "s saved no file")
        rows = [line.split(",") for line in open(level).read().splitlines()]
        xvfb.check(len(rows) == 15 and rows[2][2] == "4",
                   f"the click did not place a 4 on row 3, column 3: {rows[:4]}")
        for key, pause in (("t", 1.0), ("space", 1.0), ("q", 0.5), ("q", 0)):
            xdotool(env, "key", key)
            time.sleep(pause)
        code = xvfb.wait_exit(editor, 15)
        xvfb.check(code == 0, f"q ended kardo-edit with exit code {code}")

        saved = open(level).read()
        editor, window = start(args, work, env)
        xdotool(env, "key", "1")
        click_cell(env, window, 0, 0)
        time.sleep(0.3)
        xdotool(env, "key", "t")
        time.sleep(1.0)
        xvfb.close_window(display, window)
        time.sleep(1.0)
        xvfb.check(editor.poll() is None,
                   "closing the window with unsaved changes did not ask first")
        xvfb.close_window(display, window)
        code = xvfb.wait_exit(editor, 15)
        xvfb.check(code == 0, f"the second close ended with exit code {code}")
        xvfb.check(open(level).read() == saved, "the level changed without a save")

        editor, window = start(args, work, env)
        xdotool(env, "key", "2")
        click_cell(env, window, 1, 1)
        time.sleep(0.3)
        xvfb.close_window(display, window)
        time.sleep(0.5)
        xvfb.check(editor.poll() is None,
                   "closing the window with unsaved changes did not ask first")
        xdotool(env, "key", "s")
        code = xvfb.wait_exit(editor, 15)
        xvfb.check(code == 0, f"s after a close ended with exit code {code}")
        rows = [line.split(",") for line in open(level).read().splitlines()]
        xvfb.check(rows[1][1] == "2", f"s after a close did not save the change: {rows[:2]}")
    finally:
        if editor is not None and editor.poll() is None:
            editor.kill()
            editor.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--editor", required=True)
    parser.add_argument("--assets", required=True)
    args = parser.parse_args()
    server_program = shutil.which("Xvfb")
    if server_program is None:
        if os.environ.get("CI", "").lower() in ("1", "true", "yes"):
            print("FAIL: Xvfb is not installed, and CI must run the window test")
            return 1
        print("SKIP: Xvfb is not installed")
        return xvfb.SKIP
    if shutil.which("xdotool") is None:
        print("FAIL: xdotool is not installed")
        return 1
    server, display = xvfb.start_xvfb(server_program)
    try:
        run(args, display)
    except (xvfb.Failure, subprocess.SubprocessError, OSError) as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
    print("editor window test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
