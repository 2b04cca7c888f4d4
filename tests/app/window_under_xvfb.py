#!/usr/bin/env python3
"""The real kardo window on a virtual X server.

Starts Xvfb on a display it finds free, runs kardo in a copy of the game's files, and checks what
the window shows: the pause screen (field, paddle, prompt) as the headless dump of the same
state shows it, also after full screen is turned on and off, then, after a space typed
into the window, a ball that moves. Closing the
window must end the program with exit code 0, and so must "q"; SIGTERM ends it with 143
and its dump; a --scale larger than the desktop gives the largest window that fits.

Exit codes: 0 passed, 1 failed, 77 skipped (Xvfb is not installed, outside CI).
"""
import argparse
import ctypes
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
IMPORT = "/usr/bin/import"  # ImageMagick, by its full path: another "import" may come first


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(what, seconds, probe, pause=0.05):
    """Calls probe until it gives a true value, which it returns; fails after `seconds`."""
    deadline = time.time() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.time() > deadline:
            raise Failure(f"{what} within {seconds} s")
        time.sleep(pause)


def x11():
    library = ctypes.CDLL("libX11.so.6")
    library.XOpenDisplay.restype = ctypes.c_void_p
    library.XOpenDisplay.argtypes = [ctypes.c_char_p]
    library.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return library


def accepts_clients(display):
    """Whether the X server at `display` takes a connection."""
    library = x11()
    connection = library.XOpenDisplay(display.encode())
    if not connection:
        return False
    library.XCloseDisplay(connection)
    return True


def start_xvfb(xvfb):
    """Starts Xvfb on a display that it finds free itself (-displayfd), and returns
    (process, display) once the server takes connections. Xvfb passes over a display whose
    socket another server holds, in the file system or in the abstract namespace, so a
    server of another /tmp (a chroot, another test) is never taken for this one."""
    read, write = os.pipe()
    process = subprocess.Popen(
        [xvfb, "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write,))
    os.close(write)
    number = b""
    deadline = time.time() + 10
    with os.fdopen(read, "rb") as pipe:
        while not number.endswith(b"\n") and time.time() < deadline:
            ready, _, _ = select.select([pipe], [], [], max(0.0, deadline - time.time()))
            if not ready:
                break
            chunk = os.read(pipe.fileno(), 16)
            if not chunk:
                break  # Xvfb ended without a display
            number += chunk
    display = ":" + number.decode().strip()
    try:
        check(number.strip().isdigit(), "Xvfb named no display")
        wait_until("Xvfb taking connections", 10,
                   lambda: process.poll() is None and accepts_clients(display))
        return process, display
    except Failure:
        process.kill()
        process.wait()
        raise


def read_bmp(path):
    """An 8-bit BMP as (width, height, rows of RGB tuples from the top)."""
    data = open(path, "rb").read()
    check(data[:2] == b"BM", f"{path} is not a BMP")
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    check(bits == 8, f"{path} has {bits} bits per pixel, not 8")
    palette = [(data[54 + 4 * i + 2], data[54 + 4 * i + 1], data[54 + 4 * i]) for i in range(256)]
    stride = (width + 3) & ~3
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        rows.append([palette[i] for i in data[start:start + width]])
    return width, height, rows


def grab_root(env):
    """The whole screen as (width, height, bytes of RGB)."""
    ppm = subprocess.run([IMPORT, "-window", "root", "-depth", "8", "ppm:-"], env=env, check=True,
                         stdout=subprocess.PIPE, timeout=20).stdout
    # P6, width, height, maximum, then the pixels; no comments in ImageMagick's output.
    fields = ppm.split(maxsplit=4)
    check(fields[0] == b"P6", "the screen picture is not a PPM")
    width, height = int(fields[1]), int(fields[2])
    check(fields[3] == b"255", "the screen picture does not have 8 bits per component")
    pixels = fields[4]
    check(len(pixels) >= width * height * 3, "the screen picture is short")
    return width, height, pixels


class WindowPicture:
    """The game's 320 x 200 picture read back from the screen, one sample per game pixel."""

    def __init__(self, screen, geometry):
        width, _, self.pixels = screen
        self.stride = width * 3
        x, y, w, h = geometry
        # The host fits 320 x 200 shown at 4:3 into the window and centres it.
        scale = min(w / 320, h / 240)
        self.vw, self.vh = int(320 * scale), int(240 * scale)
        self.vx, self.vy = x + (w - self.vw) // 2, y + (h - self.vh) // 2

    def at(self, gx, gy):
        sx = self.vx + int((gx + 0.5) * self.vw / 320)
        sy = self.vy + int((gy + 0.5) * self.vh / 200)
        i = sy * self.stride + sx * 3
        return tuple(self.pixels[i:i + 3])

    def lit(self, x1, y1, x2, y2):
        """Non-black game pixels in the rectangle, corners included."""
        return sum(1 for gy in range(y1, y2 + 1) for gx in range(x1, x2 + 1)
                   if self.at(gx, gy) != (0, 0, 0))

    def ball(self):
        """The ball's centre: its white middle with its four grey neighbours."""
        white, edge = (251, 251, 251), (211, 211, 227)
        for gy in range(1, 179):
            for gx in range(1, 311):
                if self.at(gx, gy) == white and all(
                        self.at(gx + dx, gy + dy) == edge
                        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    return gx, gy
        return None


def follow_pointer(env, place, target, settle=None):
    """Moves the real pointer over game column `target`; the picture once the paddle stands
    at `settle` (by default the target itself)."""
    settle = target if settle is None else settle
    picture = WindowPicture(grab_root(env), place)
    x = picture.vx + int((target + 0.5) * picture.vw / 321)  # the driver's range is 0..320
    y = picture.vy + picture.vh // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=env, check=True, timeout=10)
    deadline = time.time() + 5
    while True:
        picture = WindowPicture(grab_root(env), place)
        if picture.lit(settle - 17, 180, settle + 16, 184) >= 150 or time.time() > deadline:
            return picture
        time.sleep(0.05)


def pointer_column(env, picture):
    """The game column under the real pointer."""
    return int((mouse_location(env) - picture.vx) * 321 / picture.vw)


def mouse_location(env):
    """The real pointer's x on the screen."""
    out = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=env, check=True,
                         stdout=subprocess.PIPE, text=True, timeout=10).stdout
    return int(dict(line.split("=", 1) for line in out.split())["X"])


def geometry(window, env):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                         check=True, stdout=subprocess.PIPE, text=True, timeout=10).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def find_window(env):
    out = subprocess.run(["xdotool", "search", "--sync", "--name", "^Kardo$"], env=env,
                         stdout=subprocess.PIPE, text=True, timeout=20).stdout.split()
    check(out, "the kardo window did not appear")
    return out[0]


def pause_screen(env, window):
    """Waits until the window presents the pause screen's prompt; returns its picture."""
    def shown():
        picture = WindowPicture(grab_root(env), geometry(window, env))
        return picture if picture.lit(70, 170, 253, 177) >= 150 else None
    return wait_until("the pause prompt is not shown", 20, shown)


def close_window(display, window):
    """Asks the window to close, as a window manager's close button does."""
    library = x11()
    library.XInternAtom.restype = ctypes.c_ulong
    library.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    library.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                   ctypes.c_long, ctypes.POINTER(Event)]
    library.XFlush.argtypes = [ctypes.c_void_p]
    connection = library.XOpenDisplay(display.encode())
    check(connection, "cannot connect to the virtual display")
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = library.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = library.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    library.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
    library.XFlush(connection)
    library.XCloseDisplay(connection)


def wait_exit(process, seconds):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise Failure(f"kardo did not end within {seconds} s")


def run(args, display):
    env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY")}
    env["DISPLAY"] = display
    work = tempfile.mkdtemp(prefix="kardo-xvfb-")
    # The player's own settings and window state are never read or written.
    env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    env["XDG_STATE_HOME"] = os.path.join(work, "state")
    try:
        for name in os.listdir(args.assets):
            source = os.path.join(args.assets, name)
            if os.path.isfile(source):
                shutil.copy(source, work)

        # The pause screen as the headless run shows it (the prompt comes after the poll
        # at which the run ends, so the dump has none).
        subprocess.run([args.kardo, "--headless", "--ticks", "3", "--dump", "reference.bmp"],
                       cwd=work, env=env, check=True, timeout=30, stdout=subprocess.DEVNULL)
        _, _, reference = read_bmp(os.path.join(work, "reference.bmp"))

        game = subprocess.Popen([args.kardo, "--scale", "2", "--dump", "end.bmp"], cwd=work,
                                env=env, stdout=subprocess.DEVNULL)
        try:
            window = find_window(env)
            # The pause screen: the prompt shows once its frame is presented.
            picture = pause_screen(env, window)
            place = geometry(window, env)
            check(picture.lit(0, 180, 311, 184) >= 100, "the paddle is not shown")
            check(picture.lit(0, 8, 311, 120) >= 5000, "the brick field is not shown")
            check(picture.ball() is None, "a ball is shown on the pause screen")
            # The field, the speed line and the status bar match the headless picture; the
            # paddle follows the pointer, which the two runs do not share.
            rows = list(range(0, 170)) + list(range(186, 200))
            differ = sum(1 for gy in rows for gx in range(320)
                         if picture.at(gx, gy) != reference[gy][gx])
            check(differ <= len(rows) * 320 // 100,
                  f"{differ} pixels of the window differ from the headless dump")
            print(f"pause screen: {differ} of {len(rows) * 320} pixels differ from the dump")

            # Full screen on and off with no window manager to grant it: after each change
            # the picture is laid out for the size the window really has.
            subprocess.run(["xdotool", "windowfocus", window], env=env, check=True, timeout=10)
            for turn in ("on", "off"):
                subprocess.run(["xdotool", "key", "alt+Return"], env=env, check=True, timeout=10)
                deadline = time.time() + 5
                while True:
                    time.sleep(0.2)
                    place = geometry(window, env)
                    picture = WindowPicture(grab_root(env), place)
                    differ = sum(1 for gy in rows for gx in range(320)
                                 if picture.at(gx, gy) != reference[gy][gx])
                    if differ <= len(rows) * 320 // 100 or time.time() > deadline:
                        break
                check(differ <= len(rows) * 320 // 100,
                      f"full screen {turn}: {differ} pixels of the window {place} differ from "
                      "the dump")

            # The paddle follows the pointer over the window.
            for target in (100, 250):
                picture = follow_pointer(env, place, target)
                near = picture.lit(target - 17, 180, target + 16, 184)
                far = picture.lit(0, 180, 311, 184) - picture.lit(target - 21, 180, target + 20, 184)
                check(near >= 150 and far == 0,
                      f"the paddle does not follow the pointer to x = {target}")

            # Left of the paddle's span the game moves its pointer back to x = 20; the real
            # pointer stays where the player put it.
            follow_pointer(env, place, 3, settle=20)
            picture = WindowPicture(grab_root(env), place)
            pointer_x = pointer_column(env, picture)
            check(abs(pointer_x - 3) <= 1,
                  f"the real pointer was moved to game x = {pointer_x}; the player left it at 3")
            # Slow steps past the paddle's limits on both sides: each step of the real
            # pointer lands where it was sent, and it can leave the window sideways.
            for step in (-4, 4):
                follow_pointer(env, place, 160)
                start = mouse_location(env)
                moved = 0
                while True:
                    subprocess.run(["xdotool", "mousemove_relative", "--", str(step), "0"],
                                   env=env, check=True, timeout=10)
                    moved += step
                    at = wait_until("the pointer to arrive", 5,
                                    lambda: (lambda x: x if x == start + moved else None)(
                                        mouse_location(env)))
                    check(at == start + moved, f"a step of {step} left the pointer at {at}")
                    if not place[0] + 8 <= at < place[0] + place[2] - 8:
                        break
                # Once the game has drawn its paddle at that side, having moved its own
                # pointer to the limit, the real one is still where it was sent.
                side = (3, 40) if step < 0 else (272, 311)
                wait_until("the paddle at the side", 5,
                           lambda: WindowPicture(grab_root(env), place).lit(
                               side[0], 180, side[1], 184) >= 150)
                check(mouse_location(env) == start + moved,
                      f"the real pointer moved back from {start + moved} to {mouse_location(env)}")
            follow_pointer(env, place, 160)

            subprocess.run(["xdotool", "windowfocus", window], env=env, check=True, timeout=10)
            subprocess.run(["xdotool", "key", "space"], env=env, check=True, timeout=10)
            places = []
            deadline = time.time() + 10
            while len(set(places)) < 2 and time.time() < deadline:
                ball = WindowPicture(grab_root(env), place).ball()
                if ball is not None:
                    places.append(ball)
            check(len(set(places)) >= 2, f"the ball does not move in the window: {places}")
            print(f"ball seen at {places}")

            close_window(display, window)
            code = wait_exit(game, 15)
            check(code == 0, f"closing the window ended kardo with exit code {code}")
            width, height, _ = read_bmp(os.path.join(work, "end.bmp"))
            check((width, height) == (320, 200), "the dump at the close is not 320 x 200")
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()

        # "q" ends the game from the pause screen, with exit code 0 as well.
        game = subprocess.Popen([args.kardo, "--scale", "1"], cwd=work, env=env,
                                stdout=subprocess.DEVNULL)
        try:
            window = find_window(env)
            pause_screen(env, window)
            subprocess.run(["xdotool", "windowfocus", window], env=env, check=True, timeout=10)
            subprocess.run(["xdotool", "key", "q"], env=env, check=True, timeout=10)
            code = wait_exit(game, 15)
            check(code == 0, f"q ended kardo with exit code {code}")
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()

        # Every key without a character of its own arrives as itself: the recording names
        # each key the game was given, and the pause screen takes none of them but q. Left
        # and right steer the pointer in the game and never reach it.
        sent = ["Return", "KP_Enter", "Escape", "BackSpace", "Tab", "Up", "Down", "Left",
                "Right", "Home", "End", "Prior", "Next", "Insert", "Delete"] + \
               [f"F{n}" for n in range(1, 12)] + ["q"]
        expected = ["enter", "enter", "esc", "backspace", "tab", "up", "down",
                    "home", "end", "pgup", "pgdn", "ins", "del"] + \
                   [f"f{n}" for n in range(1, 12)] + ["q"]
        game = subprocess.Popen([args.kardo, "--scale", "1", "--record", "keys.txt"], cwd=work,
                                env=env, stdout=subprocess.DEVNULL)
        try:
            window = find_window(env)
            pause_screen(env, window)
            subprocess.run(["xdotool", "windowfocus", window], env=env, check=True, timeout=10)
            subprocess.run(["xdotool", "key"] + sent, env=env, check=True, timeout=30)
            code = wait_exit(game, 15)
            check(code == 0, f"q after the named keys ended kardo with exit code {code}")
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
        with open(os.path.join(work, "keys.txt"), encoding="ascii") as recording:
            keys = [line.split()[2] for line in recording
                    if len(line.split()) == 3 and line.split()[1] == "key"]
        check(keys == expected, f"the window gave the keys {keys}, not {expected}")
        print(f"the window gave each of {len(sent)} keys as itself")

        # A scale larger than the 1024 x 768 desktop gives the largest 4:3 window that fits;
        # SIGTERM ends the game as closing the window does, with exit code 128 + 15.
        game = subprocess.Popen([args.kardo, "--scale", "16", "--dump", "term.bmp"], cwd=work,
                                env=env, stdout=subprocess.DEVNULL)
        try:
            window = find_window(env)
            pause_screen(env, window)
            _, _, width, height = geometry(window, env)
            check(width <= 1024 and height <= 768 and (width == 1024 or height == 768),
                  f"--scale 16 gave a window of {width} x {height} on a 1024 x 768 desktop")
            check(abs(width * 3 - height * 4) <= 4,
                  f"--scale 16 gave a window of {width} x {height}, not 4:3")
            game.terminate()
            code = wait_exit(game, 15)
            check(code == 128 + 15, f"SIGTERM ended kardo with exit code {code}")
            width, height, _ = read_bmp(os.path.join(work, "term.bmp"))
            check((width, height) == (320, 200), "the dump at SIGTERM is not 320 x 200")
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kardo", required=True)
    parser.add_argument("--assets", required=True)
    args = parser.parse_args()
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        # In CI the window must be tested; elsewhere a machine without Xvfb skips it.
        if os.environ.get("CI", "").lower() in ("1", "true", "yes"):
            print("FAIL: Xvfb is not installed, and CI must run the window test")
            return 1
        print("SKIP: Xvfb is not installed")
        return SKIP
    for tool in ("xdotool", IMPORT):
        if shutil.which(tool) is None:
            print(f"FAIL: {tool} is not installed")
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
    print("window test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
