#!/usr/bin/env python3
"""What only Windows has, run under Wine on the programs of the Windows zip.

    windows_cases.py --source DIR --package DIR --reference BUILD --work DIR
                     --helper-compiler GCC --objdump OBJDUMP

DIR of --package is what tools/package-windows.sh made (the zip, and the build it came
from). The cases:
  - the zip holds exactly the files it should, and no program or DLL in it needs a DLL
    that is neither Windows' own nor SDL2.dll;
  - without SDL2.dll beside kardo.exe the window is refused with the one line, exit 1,
    also when the current folder holds an SDL2.dll;
  - the console's Ctrl+C mid-run ends the run as SIGINT does on Linux: exit 130, the
    line, the dump, a whole trace and a closed recording;
  - a save whose target another process holds open fails, says so, and leaves the old file
    and nothing beside it;
  - a read-only file and a read-only folder for the editor's save, names with letters
    beyond ASCII and spaces, and a recovery file of unsaved changes give the same bytes as
    this machine's programs;
  - the window on a virtual X server (Xvfb): its pause screen equals the headless dump, and
    after a click into it, space starts play.

Exit codes: 0 passed, 1 failed.
"""
import argparse
import glob
import os
import re
import shutil
import stat
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402

VERSION_NAME = "kardo-1.0.0-windows-x64"
PROGRAMS = ["kardo", "kardo-edit", "kardo-view", "kardo-modes",
            "shapes", "slideshow", "paint", "picture-info"]
ZIP_FILES = sorted([p + ".exe" for p in PROGRAMS] + ["SDL2.dll", "README.txt", "LICENSE.txt",
                                                     "SDL2-LICENSE.txt"] + compare.ARTWORK)
# Windows' own DLLs that the programs and SDL2.dll may import.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "ole32.dll",
               "oleaut32.dll", "advapi32.dll", "imm32.dll", "setupapi.dll", "version.dll",
               "winmm.dll", "msvcrt.dll"}
WINE = "/usr/lib/wine/wine64"
SERVER = "/usr/lib/wine/wineserver"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Wine:
    """A prefix of this run's own, its server kept running while the cases run."""

    def __init__(self, work, name="prefix", display=None):
        # Wine passes names between Linux and Windows in the locale's encoding. Its desktop
        # starts with the prefix: a prefix for windows has the display from the start.
        self.env = {"WINEPREFIX": os.path.join(work, name), "WINEDEBUG": "-all",
                    "PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"}
        self.env["HOME"] = self.env["WINEPREFIX"]
        if display:
            self.env["DISPLAY"] = display

    def __enter__(self):
        shutil.rmtree(self.env["WINEPREFIX"], ignore_errors=True)
        os.makedirs(self.env["WINEPREFIX"])
        subprocess.run([SERVER, "-p"], env=self.env, check=True)
        subprocess.run([WINE, "wineboot", "--init"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        return self

    def __exit__(self, *_):
        subprocess.run([SERVER, "-k"], env=self.env)
        subprocess.run([SERVER, "-w"], env=self.env)
        shutil.rmtree(self.env["WINEPREFIX"], ignore_errors=True)

    def run(self, command, cwd, extra=None, **kwargs):
        env = dict(self.env, **(extra or {}))
        return subprocess.run([WINE] + command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120, **kwargs)


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def copy_data(source, folder):
    for name in compare.ARTWORK:
        shutil.copy(os.path.join(source, "assets", name), folder)


# ----- The cases ------------------------------------------------------------------------------


def zip_contents(args, unpacked):
    path = os.path.join(args.package, VERSION_NAME + ".zip")
    with zipfile.ZipFile(path) as archive:
        names = sorted(n[len(VERSION_NAME) + 1:] for n in archive.namelist()
                       if not n.endswith("/"))
        check(all(n.startswith(VERSION_NAME + "/") for n in archive.namelist()),
              "the zip holds files outside its folder")
        archive.extractall(unpacked)
    check(names == ZIP_FILES, "the zip holds %s, not %s" % (names, ZIP_FILES))
    for name in names:
        if not name.lower().endswith((".exe", ".dll")):
            continue
        dump = subprocess.run([args.objdump, "-p", os.path.join(unpacked, VERSION_NAME, name)],
                              stdout=subprocess.PIPE, text=True, check=True).stdout
        imports = {m.lower() for m in re.findall(r"DLL Name: (\S+)", dump)}
        check(imports, "%s imports nothing: objdump did not read it" % name)
        stray = imports - SYSTEM_DLLS - {"sdl2.dll"}
        check(not stray, "%s needs %s" % (name, ", ".join(sorted(stray))))
    for name in ("README.txt", "LICENSE.txt", "SDL2-LICENSE.txt"):
        text = open(os.path.join(unpacked, VERSION_NAME, name), "rb").read()
        check(b"\r\n" in text and b"\n" not in text.replace(b"\r\n", b""),
              "%s does not have Windows' line ends" % name)
    return os.path.join(unpacked, VERSION_NAME)


def missing_sdl(args, wine, programs):
    line = re.compile(rb"^kardo: cannot load SDL2\.dll: [^;\n]+; it belongs beside kardo\.exe, "
                      rb"or use --headless\n$")
    alone = fresh(os.path.join(args.work, "without SDL2"))
    shutil.copy(os.path.join(programs, "kardo.exe"), alone)
    # The current folder holds the game's files and an SDL2.dll, which must not be loaded.
    here = fresh(os.path.join(args.work, "current folder"))
    copy_data(args.source, here)
    shutil.copy(os.path.join(programs, "SDL2.dll"), here)
    for folder, what in ((alone, "beside nothing"), (here, "with SDL2.dll in the current folder")):
        done = wine.run([os.path.join(alone, "kardo.exe")], cwd=here if folder == here else alone,
                        extra={"DISPLAY": ""})
        check(done.returncode == 1, "%s: exit code %d, not 1" % (what, done.returncode))
        check(line.match(done.stderr), "%s: %r" % (what, done.stderr))


def ctrl_c(args, wine, programs, helper):
    folder = fresh(os.path.join(args.work, "ctrl-c"))
    copy_data(args.source, folder)
    with open(os.path.join(folder, "s.txt"), "w") as f:
        # The event far ahead keeps the game waiting for Ctrl+C.
        f.write("0 mouse 150 100\n1 key space\n1000000000 key x\n")
    done = wine.run([helper, "ctrl-c", "t.csv", "3", os.path.join(programs, "kardo.exe"),
                     "--headless", "--script", "s.txt", "--trace", "t.csv", "--record", "r.txt",
                     "--dump", "d.bmp"], cwd=folder, stdin=subprocess.DEVNULL)
    check(done.returncode == 130, "Ctrl+C: exit code %d, not 130 (%r)"
          % (done.returncode, done.stderr))
    check(done.stderr == b"kardo: ended by SIGINT\n", "Ctrl+C: %r" % done.stderr)
    trace = open(os.path.join(folder, "t.csv"), "rb").read().decode()
    lines = trace.split("\n")
    check(trace.endswith("\n") and len(lines) > 3 and
          all(line.count(",") == 9 for line in lines[1:-1]), "Ctrl+C: the trace is not whole")
    recording = open(os.path.join(folder, "r.txt")).read().splitlines()
    check(recording[-1].endswith(" close"), "Ctrl+C: the recording ends %r" % recording[-1])
    check(os.path.getsize(os.path.join(folder, "d.bmp")) > 64000, "Ctrl+C: no dump")


def held_target(args, wine, programs, helper):
    folder = fresh(os.path.join(args.work, "held"))
    copy_data(args.source, folder)
    shutil.copy(os.path.join(folder, "lv1.txt"), os.path.join(folder, "level.txt"))
    before = open(os.path.join(folder, "level.txt"), "rb").read()
    with open(os.path.join(folder, "s.txt"), "w") as f:
        f.write("0 mouse 30 20 1\n1 mouse 30 20 0\n2 key s\n")
    holder = subprocess.Popen([WINE, helper, "hold", "level.txt"], cwd=folder, env=wine.env,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        check(holder.stdout.readline().strip() == b"held", "the helper does not hold the level")
        done = wine.run([os.path.join(programs, "kardo-edit.exe"), "--headless", "--script",
                         "s.txt", "--ticks", "5", "level.txt"], cwd=folder)
    finally:
        holder.stdin.close()
        holder.wait(timeout=60)
    check(b"kardo-edit: cannot save: level.txt: the file is in use by another program\n"
          in done.stderr, "a held target: %r" % done.stderr)
    check(open(os.path.join(folder, "level.txt"), "rb").read() == before,
          "a held target: the level changed")
    left = sorted(n for n in os.listdir(folder) if "kardo-new" in n)
    check(not left, "a held target: %s left beside it" % left)


def compared_cases(args, programs):
    """Cases whose every output must be the bytes of this machine's programs."""
    level = open(os.path.join(args.source, "assets", "lv1.txt"), "rb").read()
    save = compare.script("0 mouse 30 20 1", "1 mouse 30 20 0", "2 key s")
    # After a save that went through, x clears the line naming where it went: a path in the
    # run's folder, which differs from this machine's.
    saved = compare.script("0 mouse 30 20 1", "1 mouse 30 20 0", "2 key s", "3 key x")

    def read_only(name):
        return lambda folder: os.chmod(os.path.join(folder, name), 0o444)

    cases = [
        compare.Case("a read-only level", "kardo-edit",
                     "--headless --script s.txt --ticks 5 --dump d.bmp level.txt",
                     dict(compare.artwork(args.source), **{"level.txt": level, "s.txt": save}),
                     prepare=read_only("level.txt")),
        compare.Case("a level named beyond ASCII", "kardo-edit",
                     "--headless --script s.txt --ticks 5 --dump 'bild ö.bmp' 'Zoë level.txt'",
                     dict(compare.artwork(args.source), **{"Zoë level.txt": level, "s.txt": saved})),
        compare.Case("the game on a level named beyond ASCII", "kardo",
                     "--headless --ticks 300 --level 'niveau à jouer.txt' --trace 'spur ü.csv' "
                     "--dump 'bild ö.bmp'",
                     dict(compare.artwork(args.source), **{"niveau à jouer.txt": level})),
        compare.Case("unsaved changes kept in a recovery file", "kardo-edit",
                     "--headless --script s.txt --ticks 6 'Zoë level.txt'",
                     dict(compare.artwork(args.source), **{
                         "Zoë level.txt": level,
                         "s.txt": compare.script("0 key 2", "1 mouse 30 20 1", "2 mouse 120 60 1",
                                                 "3 mouse 120 60 0")})),
        # The test-play's level is a temporary file that goes when the editor lets it go.
        compare.Case("a test-play", "kardo-edit",
                     "--headless --script s.txt --ticks 60 --dump d.bmp level.txt",
                     dict(compare.artwork(args.source), **{
                         "level.txt": level,
                         "s.txt": compare.script("0 key t", "5 key space", "40 key q")})),
        compare.Case("a missing level named beyond ASCII", "kardo",
                     "--headless --level 'fehlt ä.txt'", compare.artwork(args.source)),
    ]
    if os.geteuid() != 0:
        def read_only_folder(folder):
            os.chmod(folder, 0o555)
        cases.append(compare.Case("a read-only folder", "kardo-edit",
                                  "--headless --script s.txt --ticks 5 level.txt",
                                  dict(compare.artwork(args.source),
                                       **{"level.txt": level, "s.txt": save}),
                                  prepare=read_only_folder))
    else:
        print("a read-only folder: left out, root writes into any folder")
    return cases


def compared(args, programs, wine_env):
    native = compare.Machine("this machine", args.reference)
    windows = compare.Machine("windows", os.path.join(args.package, "build"), None, args.work)
    windows.env = {k: wine_env[k] for k in ("WINEPREFIX", "WINEDEBUG", "LC_ALL")}
    for program in compare.INSTALLED:
        windows.paths[program] = os.path.join(programs, program + ".exe")
    failed = []
    # A folder whose name has letters beyond ASCII and spaces too.
    top = os.path.join(args.work, "Zoë's folder ü")
    for i, case in enumerate(compared_cases(args, programs)):
        want = compare.run(native, case, os.path.join(top, "native", str(i)))
        restore(os.path.join(top, "native", str(i)))
        got = compare.run(windows, case, os.path.join(top, "windows", str(i)))
        restore(os.path.join(top, "windows", str(i)))
        for line in compare.differences(want, got):
            failed.append("%s: %s" % (case.name, line))
    # No test-play level stays in the temporary folder.
    # (Wine's user folders link to Linux's: only the temporary folder is looked at.)
    left = [path for temp in ("Temp", os.path.join("AppData", "Local", "Temp"))
            for path in glob.glob(os.path.join(wine_env["WINEPREFIX"], "drive_c", "users", "*",
                                               temp, "kardo-edit-play-*"))]
    if left:
        failed.append("the test-play left %s" % left)
    check(not failed, "\n".join(failed))


def restore(folder):
    """Makes a folder that a case left read-only removable."""
    if os.path.isdir(folder):
        os.chmod(folder, stat.S_IRWXU)
        shutil.rmtree(folder, ignore_errors=True)


def window(args, programs):
    sys.path.insert(0, os.path.join(args.source, "tests", "app"))
    import window_under_xvfb as x  # noqa: E402
    xvfb = shutil.which("Xvfb")
    if not xvfb or not shutil.which("xdotool") or not os.path.exists(x.IMPORT):
        raise Failure("the window needs Xvfb, xdotool and ImageMagick's import "
                      "(tools/install-deps.sh test)")
    folder = fresh(os.path.join(args.work, "window"))
    copy_data(args.source, folder)
    server, display = x.start_xvfb(xvfb)
    try:
        with Wine(args.work, "window-prefix", display) as wine:
            shown(x, wine, programs, folder)
    finally:
        server.kill()
        server.wait()


def shown(x, wine, programs, folder):
    done = wine.run([os.path.join(programs, "kardo.exe"), "--headless", "--ticks", "3", "--dump",
                     "reference.bmp"], cwd=folder)
    check(done.returncode == 0, "the headless dump: %r" % done.stderr)
    _, _, reference = x.read_bmp(os.path.join(folder, "reference.bmp"))
    env = wine.env
    game = None
    try:
        game = subprocess.Popen([WINE, os.path.join(programs, "kardo.exe"), "--scale", "2"],
                                cwd=folder, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        found = subprocess.run(["xdotool", "search", "--sync", "--name",
                                "^Kardo$"], env=env, stdout=subprocess.PIPE, text=True,
                               timeout=60).stdout.split()
        check(found, "the window of kardo.exe did not appear")
        place = x.geometry(found[0], env)
        picture = x.wait_until("the pause prompt is not shown", 30, lambda: (
            lambda p: p if p.lit(70, 170, 253, 177) >= 150 else None)(
                x.WindowPicture(x.grab_root(env), x.geometry(found[0], env))))
        place = x.geometry(found[0], env)
        rows = list(range(0, 170)) + list(range(186, 200))
        differ = sum(1 for gy in rows for gx in range(320)
                     if picture.at(gx, gy) != reference[gy][gx])
        check(differ <= len(rows) * 320 // 100,
              "%d pixels of the window differ from the headless dump" % differ)
        print("window: %d of %d pixels of the pause screen differ from the dump"
              % (differ, len(rows) * 320))
        # A click gives the window the keyboard (there is no window manager); space plays.
        cx, cy = place[0] + place[2] // 2, place[1] + place[3] // 2
        subprocess.run(["xdotool", "mousemove", str(cx), str(cy), "click", "1"], env=env,
                       check=True, timeout=10)
        places = []
        deadline = time.time() + 20
        while len(set(places)) < 2 and time.time() < deadline:
            subprocess.run(["xdotool", "key", "space"], env=env, check=True, timeout=10)
            ball = x.WindowPicture(x.grab_root(env), place).ball()
            if ball is not None:
                places.append(ball)
        check(len(set(places)) >= 2, "the ball does not move in the window: %s" % places)
    finally:
        if game is not None and game.poll() is None:
            game.kill()
            game.wait()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("--source", "--package", "--reference", "--work", "--helper-compiler",
                   "--objdump"):
        parser.add_argument(option, required=True)
    args = parser.parse_args(argv[1:])
    args.work = os.path.abspath(fresh(args.work))
    helper = os.path.join(args.work, "helper.exe")
    subprocess.run([args.helper_compiler, "-municode", "-O2", "-static", "-o", helper,
                    os.path.join(args.source, "tests", "cross", "windows_helper.c")], check=True)
    failures = []
    started = time.monotonic()
    with Wine(args.work) as wine:
        try:
            programs = zip_contents(args, os.path.join(args.work, "unpacked"))
        except Failure as failure:
            print("the zip: %s" % failure)
            return 1
        for name, case in (("the missing SDL2.dll", lambda: missing_sdl(args, wine, programs)),
                           ("Ctrl+C", lambda: ctrl_c(args, wine, programs, helper)),
                           ("a held target", lambda: held_target(args, wine, programs, helper)),
                           ("the same bytes as here", lambda: compared(args, programs, wine.env)),
                           ("the window", lambda: window(args, programs))):
            try:
                case()
                print("%s: passed" % name)
            except (Failure, subprocess.SubprocessError, OSError) as failure:
                failures.append(name)
                print("%s: FAILED: %s" % (name, failure))
    print("%d Windows cases in %.0f s, %d failed" % (5, time.monotonic() - started, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
