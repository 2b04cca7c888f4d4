#!/usr/bin/env python3
"""The real kardo-edit window on a virtual X server.

Runs kardo-edit in a copy of the game's files: a key selects a brick, a click places it and
"s" saves it; "t" test-plays, "q" there comes back and "q" quits with exit code 0. With
unsaved changes a closed window asks first: a close during a test-play ends the play and
asks, a second close quits without saving over the level, keeping the changes in a recovery
file (exit code 0); a close in the editor asks, and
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
    """A left click (press and release at once) on the middle of a cell of the field. The
    server queues the pointer's motion before the button, so the editor sees them in turn."""
    x, y, width, height = xvfb.geometry(window, env)
    gx, gy = 24 * column + 12, 10 * row + 5
    xdotool(env, "mousemove", "--sync", str(x + int((gx + 0.5) * width / 321)),
            str(y + int((gy + 0.5) * height / 201)))
    xdotool(env, "click", "1")


def picture(env, window):
    return xvfb.WindowPicture(xvfb.grab_root(env), xvfb.geometry(window, env))


def wait_for_editor(env, window):
    """Until the editor's own screen shows: its line of keys under the field, no ball."""
    xvfb.wait_until("the editor's screen is not shown", 20,
                    lambda: (lambda p: p.lit(0, 153, 200, 160) >= 50 and p.ball() is None)(
                        picture(env, window)))


def wait_for_test_play(env, window):
    """Until the test-play's pause screen shows: its speed line at the top, where the
    levels played here have no bricks (columns 32 to 119 of rows 0 to 7)."""
    xvfb.wait_until("the test-play's pause screen is not shown", 20,
                    lambda: picture(env, window).lit(32, 0, 119, 7) >= 30)


def wait_for_ball(env, window):
    xvfb.wait_until("the test-play's ball is not shown", 20,
                    lambda: picture(env, window).ball() is not None, pause=0)


def wait_for_change(env, window):
    """Until the strip marks the file as changed: the star after "new.txt"."""
    xvfb.wait_until("the change is not marked", 20,
                    lambda: picture(env, window).lit(296, 190, 303, 199) >= 5)


def wait_for_question(env, window, editor):
    """Until the editor asks about the unsaved changes: the question takes the second
    message line, which the line of keys leaves dark."""
    def asked():
        xvfb.check(editor.poll() is None, "the close ended the editor without asking")
        p = picture(env, window)
        return p.lit(0, 163, 200, 170) >= 50 and p.ball() is None
    xvfb.wait_until("the editor does not ask about the unsaved changes", 20, asked)


def start(args, work, env):
    editor = subprocess.Popen([args.editor, "--scale", "2", "new.txt"], cwd=work, env=env,
                              stdout=subprocess.DEVNULL)
    window = find_window(env)
    wait_for_editor(env, window)
    xdotool(env, "windowfocus", window)
    return editor, window


def saved_rows(level):
    """The level's rows once a save has written all fifteen of them, else None."""
    if not os.path.exists(level):
        return None
    rows = [line.split(",") for line in open(level).read().splitlines()]
    return rows if len(rows) == 15 else None


def run(args, display):
    env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY")}
    env["DISPLAY"] = display
    work = tempfile.mkdtemp(prefix="kardo-edit-xvfb-")
    # The player's own settings and window state are never read or written.
    env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    env["XDG_STATE_HOME"] = os.path.join(work, "state")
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
        xdotool(env, "key", "s")
        rows = xvfb.wait_until("s saved no whole level", 20, lambda: saved_rows(level))
        xvfb.check(rows[2][2] == "4",
                   f"the click did not place a 4 on row 3, column 3: {rows[:4]}")
        xdotool(env, "key", "t")
        wait_for_test_play(env, window)
        xdotool(env, "key", "space")
        wait_for_ball(env, window)
        xdotool(env, "key", "q")
        wait_for_editor(env, window)
        xdotool(env, "key", "q")
        code = xvfb.wait_exit(editor, 15)
        xvfb.check(code == 0, f"q ended kardo-edit with exit code {code}")

        saved = open(level).read()
        editor, window = start(args, work, env)
        xdotool(env, "key", "1")
        click_cell(env, window, 0, 0)
        xdotool(env, "key", "t")
        wait_for_test_play(env, window)
        xvfb.close_window(display, window)
        wait_for_question(env, window, editor)
        xvfb.close_window(display, window)
        code = xvfb.wait_exit(editor, 15)
        xvfb.check(code == 0, f"the second close ended with exit code {code}")
        xvfb.check(open(level).read() == saved, "the level changed without a save")
        recovered = level + ".recovered"
        xvfb.check(os.path.exists(recovered) and open(recovered).read() != saved,
                   "the second close kept no recovery file of the changes")
        os.remove(recovered)

        editor, window = start(args, work, env)
        xdotool(env, "key", "2")
        click_cell(env, window, 1, 1)
        wait_for_change(env, window)
        xvfb.close_window(display, window)
        wait_for_question(env, window, editor)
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
