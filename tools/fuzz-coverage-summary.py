#!/usr/bin/env python3
"""The one-page summary of tools/fuzz-coverage.sh: line and branch coverage per reader (all
fuzzers' inputs together) and per fuzzer (its own inputs), and, per reader, every branch
that no input took.

    fuzz-coverage-summary.py SCRATCH SOURCE_ROOT SECONDS FUZZER...

SCRATCH holds what fuzz-coverage.sh left: all.json and all-full.json (llvm-cov export of
every fuzzer's inputs together), all-functions.txt (llvm-cov report -show-functions of the
level's files), and per fuzzer coverage/run-NAME/NAME.json and NAME-functions.txt.
"""
import json
import re
import subprocess
import sys
from pathlib import Path

# The readers: whole files, or (the level, which shares its files with the rest of the
# game and the emulated DOS) the functions that read and draw the level file.
READERS = [
    ("BMP", {"files": ["imaging/bmp.cpp"]}),
    ("GIF87a", {"files": ["imaging/gif.cpp", "imaging/detail/header.h"]}),
    ("PCX", {"files": ["imaging/pcx.cpp"]}),
    ("picture probe", {"files": ["imaging/picture.cpp"]}),
    ("readers' shared code", {"files": ["imaging/reader.cpp", "imaging/detail/reader.h"]}),
    ("level file", {"functions": re.compile(
        r"^(game::(\(anonymous namespace\)::)?"
        r"(LoadLevel|DrawField|DrawBrick|DrawCells|DrawGrid)\(|game::.*BrickSprite\(|"
        r"platform::(InputInteger|OpenForInput)\(|"
        r"platform::\(anonymous namespace\)::(InputByte|IsBlank|IsLineBreak|IsSeparator|"
        r"SkipItem|ItemValue::))")}),
]

# What each fuzzer is there to reach.
TARGETS = {
    "fuzz_bmp": ["BMP"],
    "fuzz_gif": ["GIF87a"],
    "fuzz_pcx": ["PCX"],
    "fuzz_picture_info": ["picture probe", "BMP", "GIF87a", "PCX", "readers' shared code"],
    "fuzz_level": ["level file"],
    "fuzz_calls": ["core/", "svga/", "mouse/"],
}


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True,
                         check=True).stdout.splitlines()
    return dict(zip(names, out))


def file_summaries(export_path, root):
    """relative path -> (lines covered, lines, branches covered, branches)"""
    data = json.loads(Path(export_path).read_text())["data"][0]["files"]
    result = {}
    for f in data:
        name = f["filename"]
        if not name.startswith(root + "/"):
            continue
        s = f["summary"]
        result[name[len(root) + 1:]] = (s["lines"]["covered"], s["lines"]["count"],
                                        s["branches"]["covered"], s["branches"]["count"])
    return result


def function_summaries(report_path):
    """demangled function name -> (lines covered, lines, branches covered, branches)"""
    rows = {}
    for line in Path(report_path).read_text().splitlines():
        parts = line.split()
        if len(parts) != 10 or not parts[1].isdigit():
            continue
        lines, lines_missed = int(parts[4]), int(parts[5])
        branches, branches_missed = int(parts[7]), int(parts[8])
        rows[parts[0]] = (lines - lines_missed, lines, branches - branches_missed, branches)
    names = demangle(list(rows))
    merged = {}
    for mangled, figures in rows.items():
        name = names[mangled].split(":", 1)[1] if re.match(r"^[\w.]+\.cpp:", names[mangled]) \
            else names[mangled]
        old = merged.get(name, (0, 0, 0, 0))
        merged[name] = tuple(max(a, b) for a, b in zip(old, figures))
    return merged


def add(figures):
    total = [0, 0, 0, 0]
    for f in figures:
        total = [a + b for a, b in zip(total, f)]
    return tuple(total)


def reader_figures(reader, files, functions):
    if "files" in reader:
        return add(files.get(name, (0, 0, 0, 0)) for name in reader["files"])
    return add(f for name, f in functions.items() if reader["functions"].search(name))


def target_figures(target, files, functions):
    readers = dict(READERS)
    if target in readers:
        return reader_figures(readers[target], files, functions)
    return add(f for name, f in files.items() if name.startswith(target))


def percent(covered, count):
    return f"{100.0 * covered / count:.1f}% ({covered}/{count})" if count else "-"


def function_spans(full_export, root, pattern):
    """relative path -> [(first line, last line)] of the functions whose names match"""
    functions = json.loads(Path(full_export).read_text())["data"][0]["functions"]
    names = demangle([f["name"] for f in functions])
    spans = {}
    for f in functions:
        name = names[f["name"]]
        name = name.split(":", 1)[1] if re.match(r"^[\w.]+\.cpp:", name) else name
        if not pattern.search(name):
            continue
        regions = [r for r in f["regions"] if r[5] == 0]
        if not regions:
            continue
        path = f["filenames"][0]
        if path.startswith(root + "/"):
            spans.setdefault(path[len(root) + 1:], []).append(
                (min(r[0] for r in regions), max(r[2] for r in regions)))
    return spans


def unreached(full_export, root):
    """relative path -> {(line, column): [true taken, false taken]} over all instantiations"""
    data = json.loads(Path(full_export).read_text())["data"][0]
    result = {}
    for f in data["files"]:
        name = f["filename"]
        if not name.startswith(root + "/"):
            continue
        branches = result.setdefault(name[len(root) + 1:], {})
        for b in f["branches"]:
            seen = branches.setdefault((b[0], b[1]), [False, False])
            seen[0] |= b[4] > 0
            seen[1] |= b[5] > 0
    return result


def main():
    scratch, root, seconds = Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    fuzzers = sys.argv[4:]
    files = file_summaries(scratch / "all.json", root)
    functions = function_summaries(scratch / "all-functions.txt")

    lines = [
        "# Where the fuzzers reach",
        "",
        f"Seeds plus what a {seconds}-second run of each fuzzer found, replayed with clang's "
        "source-based coverage (`make fuzz-coverage`; the full report is `report/index.html`, "
        "the branches no input took are in `unreached.txt`).",
        "",
        "## Per reader, all fuzzers' inputs",
        "",
        "| reader | code | lines | branches |",
        "|---|---|---|---|",
    ]
    for title, reader in READERS:
        covered, count, bcovered, bcount = reader_figures(reader, files, functions)
        where = ", ".join(reader["files"]) if "files" in reader else \
            "LoadLevel, DrawField (its cells and grid) and the level's text input"
        lines.append(f"| {title} | {where} | {percent(covered, count)} | "
                     f"{percent(bcovered, bcount)} |")
    library = add(files.values())
    lines.append(f"| (all the library) | every file the fuzzers link | "
                 f"{percent(library[0], library[1])} | {percent(library[2], library[3])} |")

    lines += ["", "## Per fuzzer, its own inputs", "",
              "| fuzzer | inputs | what it is for | lines there | branches there | "
              "all the library: lines | branches |",
              "|---|---|---|---|---|---|---|"]
    for name in fuzzers:
        run = scratch / "coverage" / f"run-{name}"
        own_files = file_summaries(run / f"{name}.json", root)
        own_functions = function_summaries(run / f"{name}-functions.txt")
        target = add(target_figures(t, own_files, own_functions) for t in TARGETS.get(name, []))
        total = add(own_files.values())
        inputs = sum(1 for _ in (run / "corpus").iterdir())
        lines.append(f"| {name} | {inputs} | {', '.join(TARGETS.get(name, []))} | "
                     f"{percent(target[0], target[1])} | {percent(target[2], target[3])} | "
                     f"{percent(total[0], total[1])} | {percent(total[2], total[3])} |")
    (scratch / "summary.md").write_text("\n".join(lines) + "\n")

    # The branches no input took, reader by reader, with their source lines.
    full = scratch / "all-full.json"
    branches = unreached(full, root)
    report = []
    for title, reader in READERS:
        if "files" in reader:
            parts = [(name, None) for name in reader["files"]]
        else:
            spans = function_spans(full, root, reader["functions"])
            parts = [(name, spans[name]) for name in sorted(spans)]
        report.append(f"== {title}")
        for name, spans in parts:
            source = Path(root, name).read_text().splitlines()
            for (line, column), (true_seen, false_seen) in sorted(branches.get(name, {}).items()):
                if spans is not None and not any(a <= line <= b for a, b in spans):
                    continue
                if true_seen and false_seen:
                    continue
                side = "never reached" if not (true_seen or false_seen) else \
                    "never true" if not true_seen else "never false"
                report.append(f"{name}:{line}:{column}: {side}: {source[line - 1].strip()}")
        report.append("")
    (scratch / "unreached.txt").write_text("\n".join(report))
    print((scratch / "summary.md").read_text())


if __name__ == "__main__":
    main()
