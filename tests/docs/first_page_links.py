#!/usr/bin/env python3
"""The reference as a reader meets it: Doxygen's search is there, and on the first page every
name of the library written as code (a qualified name, a call) is a link to its entry.

Usage: first_page_links.py HTML_FOLDER
"""
import os
import re
import sys


def main():
    html = sys.argv[1]
    problems = []
    if not os.path.exists(os.path.join(html, "search", "search.js")):
        problems.append("no search: search/search.js is missing")
    with open(os.path.join(html, "index.html"), encoding="utf-8") as f:
        page = f.read()
    # Code that stands alone, not inside a link: <code>...</code> without an <a> in it.
    for code in re.findall(r"<code>([^<]*)</code>", page):
        text = code.replace("&amp;", "&")
        # CMake's targets (Kardo::core) and the standard library are not the library's.
        if text.startswith(("Kardo::", "std::")):
            continue
        if re.match(r"^(\w+::)+\w+(\(.*\))?$", text) or re.match(r"^\w+\(.*\)$", text):
            problems.append("not a link: " + text)
    for problem in problems:
        print("first_page_links.py: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
