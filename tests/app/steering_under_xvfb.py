#!/usr/bin/env python3
"""Steering by keys, and the window's state, in the real kardo window on a virtual X server.

Held arrow keys (xdotool keydown / keyup) move the paddle, slowly at first and faster while
held, as ordinary pointer motion: the recording holds mouse events and no arrow keys, and
played back headless it gives the same trace. Then the window's size and full screen are
kept across starts, under the settings file and the command line, and a damaged state file
is ignored with a line.

Exit codes: 0 passed, 1 failed, 77 skipped (Xvfb is not installed, outside CI).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_under_xvfb import (SKIP, Failure, check, close_window, find_window, geometry,  # noqa: E402
                               pause_screen, start_xvfb, wait_exit, wait_until)


def xdotool(env, *words):
    subprocess.run(["xdotool", *words], env=env, check=True, timeout=10)


def recorded(path):
    """The recording's events as lists of words, comments left out."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="ascii") as recording:
        return [line.split() for line in recording if line.strip() and not line.startswith("#")]


def mouse_xs(path):
    return [int(words[2]) for words in recorded(path) if words[1] == "mouse"]


def trace_without_clock(path):
    """The trace's lines without the real-time column, which a replay cannot share."""
    with open(path, encoding="ascii") as trace:
        rows = [line.rstrip("\n").split(",") for line in trace]
    return [row[:1] + row[2:] for row in rows]


def steer_and_replay(args, env, work):
    recording = os.path.join(work, "steer.txt")
    game = subprocess.Popen([args.kardo, "--scale", "1", "--record", recording, "--trace",
                             "live.csv"], cwd=work, env=env, stdout=subprocess.DEVNULL)
    try:
        window = find_window(env)
        pause_screen(env, window)
        # The real pointer stays away from the window: only the keys move the paddle.
        xdotool(env, "mousemove", "0", "0")
        xdotool(env, "windowfocus", window)
        # On the pause screen, whose picture stands still, the held key moves the pointer at
        # the frames' pace too, in small steps.
        xdotool(env, "keydown", "Right")
        try:
            wait_until("held Right on the pause screen does not bring the pointer to x >= 200",
                       15, lambda: any(x >= 200 for x in mouse_xs(recording)), 0.02)
        finally:
            xdotool(env, "keyup", "Right")
        xs = mouse_xs(recording)
        steps = [b - a for a, b in zip(xs, xs[1:])]
        check(len(xs) >= 10 and max(steps) <= 40,
              f"on the pause screen the pointer moves in {len(xs)} steps of up to {max(steps)}")
        xdotool(env, "keydown", "Left")
        try:
            wait_until("held Left does not bring the pointer back to x <= 100", 15,
                       lambda: any(x <= 100 for x in mouse_xs(recording)[len(xs):]), 0.02)
        finally:
            xdotool(env, "keyup", "Left")
        xdotool(env, "key", "space")
        start = len(mouse_xs(recording))
        xdotool(env, "keydown", "Right")
        try:
            wait_until("held Right does not bring the pointer to x >= 250", 15,
                       lambda: any(x >= 250 for x in mouse_xs(recording)[start:]), 0.02)
        finally:
            xdotool(env, "keyup", "Right")
        xs = mouse_xs(recording)[start:]
        steps = [b - a for a, b in zip(xs, xs[1:]) if b > a]
        check(steps and min(steps[:3]) <= 4 and max(steps) > min(steps[:3]),
              f"the pointer does not start slowly and speed up: steps {steps}")
        # Let go, it stands still.
        time.sleep(0.3)
        still = len(mouse_xs(recording))
        time.sleep(0.3)
        check(len(mouse_xs(recording)) == still, "the pointer moves on after the key is let go")
        xdotool(env, "keydown", "Left")
        try:
            wait_until("held Left does not bring the pointer back to x <= 60", 15,
                       lambda: any(x <= 60 for x in mouse_xs(recording)[still:]), 0.02)
        finally:
            xdotool(env, "keyup", "Left")
        print(f"held keys moved the pointer in {len(mouse_xs(recording)) - start} steps")
        close_window(env["DISPLAY"], window)
        code = wait_exit(game, 15)
        check(code == 0, f"closing the window ended kardo with exit code {code}")
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()
    events = recorded(recording)
    arrows = [words for words in events if words[1] == "key" and words[2] in ("left", "right")]
    check(not arrows, f"the arrow keys reached the game: {arrows}")
    subprocess.run([args.kardo, "--headless", "--script", recording, "--trace", "replay.csv"],
                   cwd=work, env=env, check=True, timeout=60, stdout=subprocess.DEVNULL)
    live = trace_without_clock(os.path.join(work, "live.csv"))
    replay = trace_without_clock(os.path.join(work, "replay.csv"))
    check(len(live) > 10, "the live trace is nearly empty")
    check(live == replay, f"the replay's trace differs: {len(live)} lines live, "
                          f"{len(replay)} replayed")
    print(f"the replay gives the same trace of {len(live)} lines")


def start(args, env, work, extra=()):
    """kardo without --scale unless given; returns (process, window)."""
    game = subprocess.Popen([args.kardo, *extra], cwd=work, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    try:
        window = find_window(env)
        pause_screen(env, window)
    except BaseException:
        game.kill()
        game.wait()
        raise
    return game, window


def close(game, env, window):
    """Closes the window; gives standard error."""
    close_window(env["DISPLAY"], window)
    code = wait_exit(game, 15)
    err = game.stderr.read()
    check(code == 0, f"closing the window ended kardo with exit code {code}: {err}")
    return err


def kept_state(env):
    path = os.path.join(env["XDG_STATE_HOME"], "kardo", "window")
    with open(path, encoding="ascii") as state:
        return dict((k.strip(), v.strip()) for k, v in
                    (line.split("=", 1) for line in state if "=" in line and line[0] != "#"))


def window_state(args, env, work):
    # The first start with nothing kept: the default size; the player makes it 640 x 480.
    shutil.rmtree(env["XDG_STATE_HOME"], ignore_errors=True)
    game, window = start(args, env, work)
    _, _, width, height = geometry(window, env)
    check((width, height) == (960, 720), f"the first window is {width} x {height}, not 960 x 720")
    xdotool(env, "windowsize", window, "640", "480")
    wait_until("the window does not take 640 x 480", 5,
               lambda: geometry(window, env)[2:] == (640, 480))
    time.sleep(0.2)
    close(game, env, window)
    check(kept_state(env) == {"size": "640x480", "fullscreen": "no"},
          f"the state kept is {kept_state(env)}")
    # The second start has that size, and goes full screen.
    game, window = start(args, env, work)
    _, _, width, height = geometry(window, env)
    check((width, height) == (640, 480), f"the second window is {width} x {height}, not 640 x 480")
    xdotool(env, "windowfocus", window)
    xdotool(env, "key", "alt+Return")
    time.sleep(0.3)
    close(game, env, window)
    check(kept_state(env) == {"size": "640x480", "fullscreen": "yes"},
          f"after full screen the state kept is {kept_state(env)}")
    # The third starts full screen from the state and leaves it so; the command line's
    # --scale decides the size.
    game, window = start(args, env, work, ["--scale", "1"])
    close(game, env, window)
    check(kept_state(env) == {"size": "320x240", "fullscreen": "yes"},
          f"a full-screen start kept {kept_state(env)}")
    # The settings file says otherwise, and wins over the state.
    config = os.path.join(env["XDG_CONFIG_HOME"], "kardo")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "kardo.conf"), "w", encoding="ascii") as settings:
        settings.write("# windowed, please\nfullscreen = no\nscale = 2\n")
    game, window = start(args, env, work)
    _, _, width, height = geometry(window, env)
    check((width, height) == (640, 480), f"scale = 2 gave {width} x {height}")
    close(game, env, window)
    check(kept_state(env) == {"size": "640x480", "fullscreen": "no"},
          f"under the settings file the state kept is {kept_state(env)}")
    os.remove(os.path.join(config, "kardo.conf"))
    # A damaged state file: a line says so, the window has the default size, and the end
    # writes a good one.
    path = os.path.join(env["XDG_STATE_HOME"], "kardo", "window")
    with open(path, "w", encoding="ascii") as state:
        state.write("size = 640x\x00\n")
    game, window = start(args, env, work)
    _, _, width, height = geometry(window, env)
    check((width, height) == (960, 720), f"after a damaged state the window is {width} x {height}")
    err = close(game, env, window)
    check("kardo/window: line 1:" in err and "the window's last size is not used" in err,
          f"a damaged state file is not reported: {err!r}")
    check(kept_state(env) == {"size": "960x720", "fullscreen": "no"},
          f"after a damaged state the state kept is {kept_state(env)}")
    print("the window's size and full screen hold across starts")


def run(args, display):
    work = tempfile.mkdtemp(prefix="kardo-steer-")
    env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY")}
    env["DISPLAY"] = display
    # The player's own settings and state are never touched.
    env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    env["XDG_STATE_HOME"] = os.path.join(work, "state")
    try:
        for name in os.listdir(args.assets):
            source = os.path.join(args.assets, name)
            if os.path.isfile(source):
                shutil.copy(source, work)
        steer_and_replay(args, env, work)
        window_state(args, env, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kardo", required=True)
    parser.add_argument("--assets", required=True)
    args = parser.parse_args()
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        if os.environ.get("CI", "").lower() in ("1", "true", "yes"):
            print("FAIL: Xvfb is not installed, and CI must run the window test")
            return 1
        print("SKIP: Xvfb is not installed")
        return SKIP
    if shutil.which("xdotool") is None:
        print("FAIL: xdotool is not installed")
        return 1
    server, display = start_xvfb(xvfb)
    try:
        run(args, display)
    except (Failure, subprocess.SubprocessError) as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
    print("steering and window state test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
