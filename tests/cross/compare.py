#!/usr/bin/env python3
"""Runs the same programs on this machine and, under qemu-user, built for other
architectures, or under Wine, built for Windows, and compares what every run leaves byte for
byte.

    compare.py --source DIR --corpus DIR --reference BUILD --work DIR
               --target NAME=BUILD[,games=DIR|,deb=PACKAGE] ...

BUILD is a build folder (app/, examples/) of this machine's build (--reference) or of a
cross build (--target); the emulator that runs a cross build's programs is the one its
CMakeCache.txt names (CMAKE_CROSSCOMPILING_EMULATOR). A Windows build's programs (NAME.exe)
run under Wine in a prefix of this run's own in the work folder. With games=DIR the four installed
programs (kardo, kardo-view, kardo-edit, kardo-modes) are taken from DIR instead, an unpacked
package's usr/games, and only the examples from BUILD; deb=PACKAGE unpacks the package
kardo_VERSION_ARCH.deb first and takes them from there.

Every case runs in a folder of its own, holding its input files; the exit code, standard
output, standard error and every file in the folder afterwards (traces, dumps, recordings,
screenshots, saved levels) must be the same bytes on each architecture as on this machine.
The cases: the game's scripted runs, the readers over the third-party pictures of
tests/corpus and the test pictures of the tree, the level editor's round trip of awkward files, the examples
that draw in every pixel kind and with the mouse cursor, the tests' own drawing program
(keyed sprites and rows and the cursor in every pixel kind; tests/cross/drawing, where a
build has it), and the mode lists.

Prints one line per difference and a summary per architecture; exits 1 on any difference,
2 when a program is missing.
"""

import argparse
import concurrent.futures
import os
import shlex
import shutil
import subprocess
import sys
import time

ARTWORK = ["lv1.txt", "scorebar.bmp", "titbalk.bmp", "underbar.bmp", "bALL.bmp", "block.bmp"]
INSTALLED = ["kardo", "kardo-view", "kardo-edit", "kardo-modes"]
EXAMPLES = ["shapes", "paint"]
# The tests' own drawing program (tests/cross/drawing), where a build has it.
DRAWING = "blits"
TIMEOUT = 120


class Case:
    """One run: a program, its arguments, and the files its folder starts with."""

    def __init__(self, name, program, args, files=None, prepare=None):
        self.name = name
        self.program = program
        self.args = args
        self.files = files or {}  # name in the folder: bytes, or a path to copy
        self.prepare = prepare  # called with the folder once its files are there


# ----- The cases ------------------------------------------------------------------------------


def artwork(source, level=True):
    files = {name: os.path.join(source, "assets", name) for name in ARTWORK}
    if not level:
        del files["lv1.txt"]
    return files


def script(*lines):
    return ("\n".join(lines) + "\n").encode()


def wander(ticks, step, spaces_every):
    """A long game: the pointer sweeps the field in an uneven pattern (so bricks break,
    capsules fall and are caught or missed, and balls are lost) and space starts every
    pause screen; the speed goes up and down on the way."""
    lines = []
    x = 160
    for tick in range(0, ticks, step):
        x = (x * 37 + 101) % 320
        lines.append("%d mouse %d %d" % (tick, x, 100 + tick % 60))
        if tick % spaces_every == 0:
            lines.append("%d key space" % tick)
        if tick % 900 == 450:
            lines.append("%d key 4" % tick)
        if tick % 900 == 0 and tick:
            lines.append("%d key 6" % tick)
    return script(*lines)


def level_text(cells):
    return "".join(",".join(str(c) for c in cells[r * 13:r * 13 + 13]) + "\n" for r in range(15))


def game_cases(source):
    cases = []
    # Keys above 127 too, which the game ignores and the recording keeps.
    play = script("0 mouse 150 100", "3 key space", "20 key 6", "25 mouse 40 100",
                  "60 mouse 300 120", "90 key f12", "100 key 0xff", "101 key 0xe9",
                  "102 key 0x80", "103 key 0x0085", "200 key space", "400 key space")
    cases.append(Case("game/play", "kardo",
                      "--headless --script s.txt --ticks 500 --trace t.csv --dump d.bmp "
                      "--record r.txt", dict(artwork(source), **{"s.txt": play})))
    cases.append(Case("game/wander", "kardo",
                      "--headless --script s.txt --ticks 6000 --trace t.csv --dump d.bmp",
                      dict(artwork(source), **{"s.txt": wander(6000, 7, 70)})))
    # Every capsule brick, odd codes, the halt key, quitting.
    capsules = [(101, 102, 1, 4, 103, -3, 5, 32767, -32768, 100)[n % 10] for n in range(195)]
    cases.append(Case("game/capsules", "kardo",
                      "--headless --script s.txt --ticks 4000 --level odd.txt --trace t.csv "
                      "--dump d.bmp",
                      dict(artwork(source), **{
                          "odd.txt": level_text(capsules).encode(),
                          "s.txt": wander(3900, 5, 40) + script("3000 key s", "3001 key x",
                                                                 "3950 key q")})))
    cases.append(Case("game/vga", "kardo",
                      "--adapter vga --headless --script s.txt --ticks 800 --trace t.csv "
                      "--dump d.bmp", dict(artwork(source), **{"s.txt": wander(800, 9, 90)})))
    cases.append(Case("game/novbe", "kardo", "--adapter novbe --headless --dump d.bmp",
                      artwork(source)))
    short = level_text(list(range(195))).encode()[:300]
    cases.append(Case("game/short level", "kardo", "--headless --dump d.bmp",
                      dict(artwork(source, level=False), **{"lv1.txt": short})))
    cases.append(Case("game/overflow", "kardo", "--headless --dump d.bmp",
                      dict(artwork(source, level=False), **{
                          "lv1.txt": b"1,2,3,40000" + b",1" * 191 + b"\n"})))
    return cases


def reader_cases(source, corpus):
    """Every picture of the corpus in the mode kardo-view chooses for it, and the pictures a
    reader draws in full also at 15, 16 and 32 bits per pixel."""
    pictures = []  # (case name, path, extension, deep)
    suite = os.path.join(corpus, "bmpsuite")
    for folder in ("g", "b", "q", "x"):
        path = os.path.join(suite, folder)
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                if name.lower().endswith(".bmp"):
                    pictures.append(("bmpsuite/%s/%s" % (folder, name), os.path.join(path, name),
                                     ".bmp", folder == "g"))
    gifs = os.path.join(corpus, "gif-suite")
    if os.path.isdir(gifs):
        for name in sorted(os.listdir(gifs)):
            if name.endswith(".gif"):
                pictures.append(("gif-suite/" + name, os.path.join(gifs, name), ".gif",
                                 name == "gif87a.gif"))
    for kind, folder in (("bmp", "bmp/corpus"), ("gif", "gif/corpus"), ("gif", "gif/all/corpus")):
        path = os.path.join(corpus, "fuzz", folder)
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                pictures.append(("fuzz/%s/%s" % (folder, name), os.path.join(path, name),
                                 "." + kind, False))
    tree = os.path.join(source, "tests", "imaging")
    for folder in ("pcx", "gif"):
        path = os.path.join(tree, folder)
        for name in sorted(os.listdir(path)):
            extension = os.path.splitext(name)[1].lower()
            if extension in (".pcx", ".gif", ".bmp"):
                pictures.append(("tree/%s/%s" % (folder, name), os.path.join(path, name),
                                 extension, True))
    cases = []
    for name, path, extension, deep in pictures:
        picture = "picture" + extension
        files = {picture: path}
        cases.append(Case("reader/" + name, "kardo-view",
                          "%s --headless --dump d.bmp" % picture, files))
        if deep:
            for depth in (15, 16, 32):
                cases.append(Case("reader/%s at %d bits" % (name, depth), "kardo-view",
                                  "%s --mode 640x480x%d --at 3 5 --headless --dump d.bmp"
                                  % (picture, depth), files))
    return cases


def awkward_levels():
    """The editor's awkward files: odd codes, blank lines, more than 195 numbers, every
    separator, DOS line breaks, no last line break, text and an end-of-file mark after the
    field, and bytes above 127 in the text after it."""
    odd = [n % 7 for n in range(195)]
    for at, code in ((0, 103), (1, -3), (2, 5), (3, 32767), (4, -32768), (13, 100), (194, 103)):
        odd[at] = code
    two_hundred = odd + [7, -8, 32767, 0, 101]

    def joined(numbers, separator):
        return separator.join(str(n) for n in numbers)

    def lines(numbers):
        return "".join(joined(numbers[i:i + 13], ",") + "\n" for i in range(0, len(numbers), 13))

    blank = "\n\n" + "".join(joined(odd[13 * r:13 * r + 13], ",") + ("\n\n\n" if r % 4 == 0 else "\n")
                             for r in range(15))
    separators = [", ", " ", ",", "\t", " , ", "\n"]
    mixed = "".join(str(n) + separators[i % 6] for i, n in enumerate(odd))
    return [
        ("odd codes", lines(odd).encode()),
        ("blank lines", blank.encode()),
        ("200 numbers on one line", (joined(two_hundred, ",") + "\n").encode()),
        ("200 numbers 13 a line", (lines(two_hundred) + "\n").encode()),
        ("comma and blank separators", mixed.encode()),
        ("DOS line breaks", (joined(odd, ",\r\n") + "\r\n").encode()),
        ("no line break at the end", joined(odd, ",").encode()),
        ("a comma after the last", (joined(odd, ",") + ",\n").encode()),
        ("text after the field", (lines(odd) + "made by hand, 2 levels\n").encode()),
        ("an empty item after the field", (joined(two_hundred, ",,") + "\n").encode()),
        ("end of file mark", lines(odd).encode() + b"\x1a9,9\n"),
        ("bytes above 127 after the field", lines(odd).encode() + b"caf\xe9 \xff\x80 -\xa0 7\n"),
        ("too short", joined(odd[:100], ",").encode()),
        ("out of range", (joined(odd[:36], ",") + ",40000," + joined(odd[37:], ",")).encode()),
    ]


def editor_cases(source):
    cases = []
    # After a save, x clears the line that says where it went: that names the run's folder,
    # which differs from one architecture to the next.
    for name, text in awkward_levels():
        files = dict(artwork(source, level=False), **{"level.txt": text,
                                                        "s.txt": script("0 key s", "1 key x")})
        cases.append(Case("editor/" + name, "kardo-edit",
                          "--headless --script s.txt --ticks 3 --dump d.bmp level.txt", files))
    # Painting with both buttons and every code, undo, saving.
    strokes = script("0 key 2", "1 mouse 30 20 1", "2 mouse 120 60 1", "3 mouse 120 60 0",
                     "4 key r", "5 mouse 200 30 1", "6 mouse 200 30 0", "7 key g",
                     "8 mouse 250 100 1", "9 mouse 260 140 1", "10 mouse 260 140 0",
                     "11 mouse 40 40 2", "12 mouse 90 40 2", "13 mouse 90 40 0", "14 key u",
                     "15 key y", "16 key s", "17 mouse 150 185 0", "18 key x")
    cases.append(Case("editor/painting", "kardo-edit",
                      "--headless --script s.txt --ticks 20 --dump d.bmp",
                      dict(artwork(source), **{"s.txt": strokes})))
    return cases


def example_cases():
    cases = []
    for page in range(4):
        keys = script(*["0 key space"] * page) if page else b""
        cases.append(Case("examples/shapes page %d" % (page + 1), "shapes",
                          "--headless --script s.txt --dump d.bmp", {"s.txt": keys}))
    strokes = script("0 mouse 100 100", "2 mouse 120 140 1", "4 mouse 300 200 1",
                     "6 key 4", "7 mouse 310 300 1", "9 mouse 500 320 2", "11 mouse 420 60 0",
                     "12 key f2", "14 mouse 600 470")
    cases.append(Case("examples/paint", "paint", "--headless --script s.txt --ticks 16 --dump d.bmp",
                      {"s.txt": strokes}))
    for page, depth in enumerate((8, 15, 16, 32)):
        keys = script(*["0 key space"] * page) if page else b""
        cases.append(Case("blits/%d bits" % depth, DRAWING,
                          "--headless --script s.txt --dump d.bmp", {"s.txt": keys}))
    return cases


def mode_cases():
    return [Case("modes/" + adapter, "kardo-modes", "--adapter " + adapter)
            for adapter in ("svga", "vga", "novbe")]


# ----- Running and comparing -------------------------------------------------------------------


class Machine:
    """Where the programs of one architecture are and what runs them."""

    def __init__(self, name, build, games=None, work=None):
        self.name = name
        build = os.path.abspath(build)
        games = os.path.abspath(games) if games else None
        self.runner = emulator(build)
        self.env = {}
        # A Windows build: its programs end in .exe and run under Wine.
        suffix = ".exe" if os.path.exists(os.path.join(build, "app", "kardo.exe")) else ""
        if suffix:
            # Wine passes names between Linux and Windows in the locale's encoding.
            self.env = {"WINEPREFIX": os.path.join(os.path.abspath(work), name + "-prefix"),
                        "WINEDEBUG": "-all", "LC_ALL": "C.UTF-8"}
        self.paths = {}
        for program in INSTALLED:
            self.paths[program] = os.path.join(games or os.path.join(build, "app"), program + suffix)
        for program in EXAMPLES:
            self.paths[program] = os.path.join(build, "examples", program, program + suffix)
        drawing = os.path.join(build, "tests", "cross", "drawing", DRAWING + suffix)
        if os.access(drawing, os.X_OK):
            self.paths[DRAWING] = drawing

    def start(self):
        """Makes the Wine prefix and keeps its server running while the cases run."""
        if not self.env:
            return
        shutil.rmtree(self.env["WINEPREFIX"], ignore_errors=True)
        os.makedirs(self.env["WINEPREFIX"])
        env = dict(self.env, PATH="/usr/bin:/bin", HOME=self.env["WINEPREFIX"])
        server = os.path.join(os.path.dirname(self.runner[0]), "wineserver")
        subprocess.run([server, "-p"], env=env, check=True)
        subprocess.run(self.runner + ["wineboot", "--init"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)

    def stop(self):
        if not self.env:
            return
        env = dict(self.env, PATH="/usr/bin:/bin", HOME=self.env["WINEPREFIX"])
        server = os.path.join(os.path.dirname(self.runner[0]), "wineserver")
        subprocess.run([server, "-k"], env=env)
        subprocess.run([server, "-w"], env=env)
        shutil.rmtree(self.env["WINEPREFIX"], ignore_errors=True)

    def missing(self):
        return [p for p in self.paths.values() if not os.access(p, os.X_OK)]

    def runs(self, case):
        return case.program in self.paths


def emulator(build):
    cache = os.path.join(build, "CMakeCache.txt")
    if not os.path.exists(cache):
        return []
    with open(cache, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("CMAKE_CROSSCOMPILING_EMULATOR:"):
                return [part for part in line.split("=", 1)[1].strip().split(";") if part]
    return []


def run(machine, case, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "home"))
    for name, content in case.files.items():
        target = os.path.join(folder, name)
        if isinstance(content, bytes):
            with open(target, "wb") as f:
                f.write(content)
        else:
            shutil.copyfile(content, target)
    if case.prepare:
        case.prepare(folder)
    command = machine.runner + [machine.paths[case.program]] + shlex.split(case.args)
    env = dict({"PATH": "/usr/bin:/bin", "HOME": os.path.join(folder, "home"), "LC_ALL": "C"},
               **machine.env)
    try:
        done = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
        result = {"exit code": str(done.returncode).encode(), "stdout": done.stdout,
                  "stderr": done.stderr}
    except subprocess.TimeoutExpired:
        result = {"exit code": b"timed out after %d s" % TIMEOUT, "stdout": b"", "stderr": b""}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                result["file " + os.path.relpath(path, folder)] = f.read()
    shutil.rmtree(folder, ignore_errors=True)
    # The folders of the architectures differ in name; messages that name them do not. Wine
    # shows the folder as Windows does, on drive Z, and a file in it after a backslash.
    name = os.path.abspath(folder)
    windows = ("Z:" + name.replace("/", "\\")).encode()
    return {key: value.replace(windows + b"\\", b"FOLDER/").replace(windows, b"FOLDER")
            .replace(name.encode(), b"FOLDER") for key, value in result.items()}


def differences(expected, got):
    found = []
    for key in sorted(set(expected) | set(got)):
        if key not in got:
            found.append("%s is missing" % key)
        elif key not in expected:
            found.append("%s is extra" % key)
        elif expected[key] != got[key]:
            a, b = expected[key], got[key]
            at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
            found.append("%s differs from byte %d on (%d bytes here, %d on this machine)"
                         % (key, at, len(b), len(a)))
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--target", action="append", default=[], required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--cases", default="", help="only the cases whose name holds this")
    args = parser.parse_args(argv[1:])

    reference = Machine("this machine", args.reference)
    targets = []
    for spec in args.target:
        name, _, rest = spec.partition("=")
        parts = rest.split(",")
        options = dict(part.split("=", 1) for part in parts[1:])
        games = options.get("games")
        if "deb" in options:
            # The package unpacked as dpkg would install it.
            root = os.path.join(args.work, name + "-package")
            shutil.rmtree(root, ignore_errors=True)
            os.makedirs(root)
            subprocess.run(["dpkg-deb", "-x", options["deb"], root], check=True)
            games = os.path.join(root, "usr", "games")
        targets.append(Machine(name, parts[0], games, args.work))
    for machine in [reference] + targets:
        if machine.missing():
            print("%s: missing %s" % (machine.name, ", ".join(machine.missing())))
            return 2
    # The folders that reader_cases takes its pictures from; bmpsuite/q is optional.
    folders = [os.path.join(args.corpus, f) for f in (
        "bmpsuite/g", "bmpsuite/b", "bmpsuite/x", "gif-suite", "fuzz/bmp/corpus",
        "fuzz/gif/corpus", "fuzz/gif/all/corpus")]
    missing = [f for f in folders if not os.path.isdir(f)]
    for folder in missing:
        print("missing test data: %s" % folder)
    if missing:
        return 2

    cases = (game_cases(args.source) + reader_cases(args.source, args.corpus) +
             editor_cases(args.source) + example_cases() + mode_cases())
    cases = [case for case in cases if args.cases in case.name]
    if not reference.runs(Case("", DRAWING, "")):
        print("this machine's build has no %s" % DRAWING)
        return 2
    started = time.monotonic()
    for machine in targets:
        machine.start()
    try:
        return compare(args, cases, reference, targets, started)
    finally:
        for machine in targets:
            machine.stop()


def compare(args, cases, reference, targets, started):
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        def results(machine, label):
            return [pool.submit(run, machine, case, os.path.join(args.work, label, str(i)))
                    if machine.runs(case) else None for i, case in enumerate(cases)]
        expected = results(reference, "reference")
        got = {machine.name: results(machine, machine.name) for machine in targets}
        expected = [future.result() for future in expected]
        failed = False
        for machine in targets:
            outputs = 0
            wrong = 0
            ran = 0
            for case, want, future in zip(cases, expected, got[machine.name]):
                if future is None:
                    continue
                ran += 1
                found = differences(want, future.result())
                outputs += len(want)
                if found:
                    wrong += 1
                    failed = True
                    for line in found:
                        print("%s: %s: %s" % (machine.name, case.name, line))
            print("%s (%s): %d runs, %d outputs compared byte for byte with this machine's, "
                  "%d runs differ%s" % (machine.name, " ".join(machine.runner) or "native", ran,
                                        outputs, wrong,
                                        "" if DRAWING in machine.paths else
                                        " (this build has no %s)" % DRAWING))
    print("%d cases in %.0f s" % (len(cases), time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
