#!/usr/bin/env python3
"""Writes the reference's first page and its list of examples.

The first page is README.md's "Writing your own program", as it stands, with the headers
that its table names linked to their pages and a list of the examples at its end, each
linked to its source. The examples' page names every example's main.cpp with the first
sentence of its own opening comment.

Usage: front_page.py README.md EXAMPLES_DIR OUT_DIR HEADER... -- EXAMPLE...
"""
import os
import re
import sys

SECTION = "## Writing your own program"

# A call written out in a code span, `core::RgbToColor(r, g, b)`: Doxygen links the name of
# `core::RgbToColor` or `core::RgbToColor()` by itself, not one with arguments.
CALL = re.compile(r"`((?:\w+::)+\w+)\(([^`()]+)\)`")


# A key named as a program that says `using namespace platform` would: `key::kF1`.
KEY = re.compile(r"`key::(k\w+)`")


# A member named by its type alone: `ProgramInfo::steering`.
MEMBER = re.compile(r"`([A-Z]\w*)::(\w+)`")


def types_of(source, headers):
    """The namespace of each struct and class that the headers declare, by its name."""
    found = {}
    for header in headers:
        namespace = ""
        with open(os.path.join(source, header), encoding="utf-8") as f:
            for line in f:
                opened = re.match(r"namespace (\w+) \{", line)
                if opened:
                    namespace = opened.group(1)
                declared = re.match(r"(?:struct|class) (\w+)\b[^;]*$", line)
                if declared and namespace:
                    found.setdefault(declared.group(1), namespace)
    return found


def linked_calls(line, types):
    """The line with each call of a qualified name that has arguments linked to the name,
    each key to its constant and each member named by its type to its entry."""
    line = MEMBER.sub(lambda m: '<code>\\ref %s::%s::%s "%s::%s"</code>'
                      % (types[m.group(1)], m.group(1), m.group(2), m.group(1), m.group(2))
                      if m.group(1) in types else m.group(0), line)
    line = CALL.sub(lambda m: '<code>\\ref %s "%s(%s)"</code>' % (m.group(1), m.group(1),
                                                                   m.group(2)), line)
    return KEY.sub(lambda m: '<code>\\ref platform::key::%s "key::%s"</code>'
                   % (m.group(1), m.group(1)), line)


def section(readme):
    """The section's lines, without its heading; fails when the README has none."""
    lines = readme.split("\n")
    try:
        start = lines.index(SECTION)
    except ValueError:
        sys.exit("front_page.py: README.md has no section \"%s\"" % SECTION[3:])
    end = start + 1
    while end < len(lines) and not lines[end].startswith("## "):
        end += 1
    return lines[start + 1:end]


def summary(main_cpp, name):
    """The first sentence of the example's opening comment, without "NAME: "."""
    text = []
    with open(main_cpp, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("//") or line.strip() == "//":
                break
            text.append(line[2:].strip())
    words = " ".join(text)
    words = re.sub(r"^%s:\s*" % re.escape(name), "", words)
    end = words.find(". ")
    words = words if end < 0 else words[:end + 1]
    return words[:1].upper() + words[1:]


def main():
    readme, examples_dir, out_dir = sys.argv[1:4]
    rest = sys.argv[4:]
    split = rest.index("--")
    headers, examples = rest[:split], rest[split + 1:]
    with open(readme, encoding="utf-8") as f:
        lines = section(f.read())
    types = types_of(os.path.dirname(os.path.abspath(readme)), headers)

    page = ["# Writing your own program {#mainpage}", ""]
    in_fence = False
    for line in lines:
        if line.startswith("```"):
            in_fence = not in_fence
            # Doxygen names the language by its file extension.
            page.append({"```c++": "```cpp"}.get(line, line))
            continue
        if not in_fence and line.startswith("|"):
            # A header named in a table row links to its page.
            for header in headers:
                line = line.replace("`%s`" % header, "\\ref %s \"%s\"" % (header, header))
        if not in_fence:
            line = linked_calls(line, types)
        page.append(line)

    page += ["## The examples", "",
             "Each is a complete program of a library user, built with the tree and on its own "
             "against the installed library.", ""]
    dox = ["/**"]
    for name in examples:
        source = "%s/main.cpp" % name
        text = summary(os.path.join(examples_dir, source), name)
        page.append("- \\ref %s \"%s\": %s" % (source, name, text))
        dox += [" \\example %s" % source, " %s" % text, ""]
    dox.append("*/")

    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "front_page.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(page) + "\n")
    with open(os.path.join(out_dir, "examples.dox"), "w", encoding="utf-8") as f:
        f.write("\n".join(dox) + "\n")


if __name__ == "__main__":
    main()
