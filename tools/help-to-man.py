#!/usr/bin/env python3
"""Writes a program's manual page from its --help and --version output.

    help-to-man.py PROGRAM SECTION OUTPUT [RUNNER...]

Runs `PROGRAM --help` and `PROGRAM --version` (through RUNNER when one is given: the
emulator of a program built for another architecture, such as `qemu-aarch64 -L DIR`) and
writes OUTPUT (roff, for man) and
OUTPUT.gz beside it (gzip -9n: no name, no time, the same bytes on every run). The page is
made from the help alone, so the two always say the same.

The help text has this shape:

    usage: NAME SYNOPSIS
    one or more lines saying what the program does

    section:
      --flag VALUE         what it does
      --a-very-long-flag VALUE
                           what that one does
    free text of the section, not indented

The first lines become the NAME, SYNOPSIS and DESCRIPTION sections; every "section:" line
starts a section of its own (OPTIONS, KEYS, ...), its indented lines become tagged
paragraphs and its other lines plain paragraphs.
"""

import gzip
import re
import subprocess
import sys

# Where the text of an entry starts when the flags are too long to share its line.
ENTRY = re.compile(r"^  (\S.*?)(?: {2,}(\S.*))?$")
CONTINUATION = re.compile(r"^ {3,}(\S.*)$")
SECTION = re.compile(r"^([a-z][a-z0-9 ]*):$")


def escape(text):
    """Text as roff prints it: backslashes and hyphens escaped, no control line."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def run(runner, program, option):
    result = subprocess.run(runner + [program, option], stdout=subprocess.PIPE, check=True)
    return result.stdout.decode("utf-8")


def page(help_text, version_text, section):
    lines = help_text.rstrip("\n").split("\n")
    usage = re.match(r"^usage: (\S+) ?(.*)$", lines[0])
    if not usage:
        raise ValueError("the help does not start with a usage line: " + lines[0])
    name, synopsis = usage.group(1), usage.group(2)
    summary = []
    i = 1
    while i < len(lines) and lines[i].strip():
        summary.append(lines[i].strip())
        i += 1
    version = version_text.strip()
    manual = "Games" if section == "6" else "User Commands"
    out = [
        '.\\" Made by tools/help-to-man.py from the output of %s --help; do not edit.' % name,
        '.TH %s %s "" "%s" "%s"' % (escape(name.upper()), section, escape(version), manual),
        ".SH NAME",
        "%s \\- %s" % (escape(name), escape(" ".join(summary) or name)),
        ".SH SYNOPSIS",
        ".B %s" % escape(name),
    ]
    if synopsis:
        out.append(escape(synopsis))
    if summary:
        out.append(".SH DESCRIPTION")
        out.extend(escape(line) for line in summary)
    in_entry = False
    rest = lines[i:]
    for k, line in enumerate(rest):
        if not line.strip():
            in_entry = False
            continue
        header = SECTION.match(line)
        if header:
            out.append(".SH %s" % escape(header.group(1).upper()))
            in_entry = False
            continue
        more = CONTINUATION.match(line)
        if in_entry and more:
            out.append(escape(more.group(1)))
            continue
        entry = ENTRY.match(line)
        # An indented line without a text beside it is an entry only when its text follows
        # on the next line; otherwise it is prose.
        follows = k + 1 < len(rest) and CONTINUATION.match(rest[k + 1]) is not None
        if entry and (entry.group(2) or follows):
            out.append(".TP")
            out.append(".B %s" % escape(entry.group(1)))
            if entry.group(2):
                out.append(escape(entry.group(2)))
            in_entry = True
            continue
        out.append(".PP")
        out.append(escape(line.strip()))
        in_entry = False
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) < 4:
        sys.stderr.write("usage: help-to-man.py PROGRAM SECTION OUTPUT [RUNNER...]\n")
        return 2
    program, section, output = argv[1:4]
    runner = argv[4:]
    text = page(run(runner, program, "--help"), run(runner, program, "--version"), section)
    data = text.encode("utf-8")
    with open(output, "wb") as f:
        f.write(data)
    with open(output + ".gz", "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as z:
            z.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
