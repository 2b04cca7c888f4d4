#!/usr/bin/env bash
# Puts each fault of tests/deliberate_faults.txt into a scratch copy of the tree, builds it,
# runs the tests the fault names and says whether they caught it. Run by hand before a large
# change; not part of make test (a build and a test run per fault take minutes).
#
#   tools/deliberate-faults.sh [-j JOBS] [--keep] [--only WORDS]
#
# The copy holds the tree's files as they are now, committed or not (build/ aside), in
# a folder under /tmp; it is removed at the end unless --keep is given. --only takes the
# faults whose description holds one of WORDS, pieces separated by "|" ("pacing|the
# page's sleep"). The unchanged copy must pass the named tests first, or no verdict would
# mean anything. Exit code 0 when every fault was caught, 1 when one was missed or could
# not be put in, 2 for a bad command line.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
exec python3 - "$root" "$@" <<'PY'
import os, re, shutil, subprocess, sys, tempfile

root, args = sys.argv[1], sys.argv[2:]
jobs, keep, only = "4", False, None
while args:
    a = args.pop(0)
    if a == "-j" and args:
        jobs = args.pop(0)
    elif a == "--keep":
        keep = True
    elif a == "--only" and args:
        only = args.pop(0)
    else:
        print("usage: tools/deliberate-faults.sh [-j JOBS] [--keep] [--only WORDS]", file=sys.stderr)
        sys.exit(2)

def faults(path):
    blocks, block = [], {}
    for line in open(path, encoding="utf-8").read().splitlines() + [""]:
        if line.startswith("#"):
            continue
        if not line.strip():
            if block:
                blocks.append(block)
            block = {}
            continue
        key, _, value = line.partition(":")
        block[key.strip()] = value.strip()
    for b in blocks:
        missing = {"fault", "file", "was", "becomes", "tests"} - b.keys()
        if missing:
            sys.exit(f"deliberate_faults.txt: {b.get('fault', '?')}: no {', '.join(sorted(missing))}")
        b["was"] = b["was"].replace("\\n", "\n")
        b["becomes"] = b["becomes"].replace("\\n", "\n")
    return blocks

def run(command, cwd, log):
    with open(log, "a") as out:
        out.write("$ " + " ".join(command) + "\n")
        out.flush()
        return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT).returncode

listed = faults(os.path.join(root, "tests", "deliberate_faults.txt"))
if only:
    pieces = [piece for piece in only.split("|") if piece]
    listed = [f for f in listed if any(piece in f["fault"] for piece in pieces)]
if not listed:
    sys.exit("no fault matches")

scratch = tempfile.mkdtemp(prefix="kardo-faults-")
source, build, log = (os.path.join(scratch, n) for n in ("src", "build", "log.txt"))
print(f"scratch copy in {scratch}; every command's output goes to {log}")
try:
    files = subprocess.run(["git", "-C", root, "ls-files", "-co", "--exclude-standard", "-z"],
                           stdout=subprocess.PIPE, check=True).stdout.decode().split("\0")
    for name in files:
        if not name or name.startswith("build/") or not os.path.isfile(os.path.join(root, name)):
            continue
        os.makedirs(os.path.dirname(os.path.join(source, name)), exist_ok=True)
        shutil.copy2(os.path.join(root, name), os.path.join(source, name))
    configure = ["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                 "-DKARDO_BENCH=OFF", "-DKARDO_WERROR=OFF"]
    if run(configure, scratch, log) or run(["cmake", "--build", build, "-j", jobs], scratch, log):
        keep = True
        sys.exit(f"the unchanged copy does not build; see {log}")
    every = "|".join(f"({f['tests']})" for f in listed)
    ctest = ["ctest", "--test-dir", build, "-j", jobs, "--timeout", "300"]
    if run(ctest + ["-R", every], scratch, log):
        keep = True
        sys.exit(f"the unchanged copy fails the tests named; see {log}")

    results = []
    for f in listed:
        path = os.path.join(source, f["file"])
        text = open(path, encoding="utf-8").read() if os.path.isfile(path) else ""
        if text.count(f["was"]) != 1:
            results.append((f["fault"], "NOT PUT IN: the text is not there once"))
            continue
        open(path, "w", encoding="utf-8").write(text.replace(f["was"], f["becomes"]))
        try:
            if run(["cmake", "--build", build, "-j", jobs], scratch, log):
                verdict = "not built (the build fails with it)"
            elif run(ctest + ["-R", f["tests"]], scratch, log):
                verdict = "caught"
            else:
                verdict = "MISSED"
        finally:
            open(path, "w", encoding="utf-8").write(text)
        results.append((f["fault"], verdict))
        print(f"{verdict:>8}  {f['fault']}", flush=True)
    run(["cmake", "--build", build, "-j", jobs], scratch, log)  # the copy as it was

    width = max(len(name) for name, _ in results)
    print()
    print(f"| {'fault'.ljust(width)} | result |")
    print(f"|{'-' * (width + 2)}|--------|")
    for name, verdict in results:
        print(f"| {name.ljust(width)} | {verdict} |")
    sys.exit(0 if all(v == "caught" for _, v in results) else 1)
finally:
    if keep:
        print(f"kept {scratch}")
    else:
        shutil.rmtree(scratch, ignore_errors=True)
PY
