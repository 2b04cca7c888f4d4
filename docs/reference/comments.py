#!/usr/bin/env python3
"""Gives Doxygen the plain comments of a public header as documentation.

The headers are written for people reading them: a comment block stands right above what
it describes, a comment after a member on the same line describes that member, and the
block at the top, before `#pragma once`, describes the header. This filter turns exactly
those comments into Doxygen's (`///`, `///<`, `/// \\file`) and leaves every other line as
it is, so the line numbers stay those of the header:

- a block separated from the next declaration by a blank line stays a plain comment (a
  note on a group, a section title);
- comments inside function bodies stay plain;
- lines indented by two more spaces than the block's text are code (an example program),
  shown verbatim;
- outside backticks, characters that Doxygen would read as commands or markup (`\\`, `@`,
  `<`, `>`, `&`, `#`, `%`, `$`) are shown as they are.

Usage (as Doxygen's INPUT_FILTER): comments.py HEADER
"""
import re
import sys

SCOPE = re.compile(
    r"^\s*((public|protected|private)\s*:\s*)*(template\s*<.*>\s*)?(inline\s+)?"
    r"(namespace|struct|class|enum|union|extern)\b")
ESCAPED = set("\\@<>&#%$")


def escape(text):
    """Escapes the text outside `code spans`, where Doxygen would read commands."""
    parts = text.split("`")
    if len(parts) % 2 == 0:  # an unclosed backtick is a plain character
        parts[-2] = parts[-2] + "\\`" + parts.pop()
    out = []
    for i, part in enumerate(parts):
        if i % 2:
            out.append("`" + part + "`")
        else:
            out.append("".join("\\" + c if c in ESCAPED else c for c in part))
    return "".join(out)


def code_start(line):
    """Where the code of a line ends and its comment starts (-1: no comment)."""
    quote = None
    i = 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif line.startswith("//", i):
            return i
        i += 1
    return -1


def convert_block(block, file_block):
    """The comment lines of one block as Doxygen documentation."""
    indent = " " * (len(block[0]) - len(block[0].lstrip()))
    out = ["/// \\file"] if file_block else []

    def end_code():
        blanks = 0
        while out and out[-1].strip() == "///":
            out.pop()
            blanks += 1
        out.append(indent + "/// \\endcode")
        out.extend([indent + "///"] * blanks)

    in_code = False
    for line in block:
        # The text of a block starts one blank after "//"; two more make a line of code.
        text = line.lstrip()[2:]
        if text.strip() == "":
            out.append(indent + "///")
        elif text.startswith("   "):
            if not in_code:
                out.append(indent + "/// \\code{.cpp}")
                in_code = True
            out.append(indent + "///" + text[3:])
        else:
            if in_code:
                end_code()
                in_code = False
            out.append(indent + "///" + escape(text))
    if in_code:
        end_code()
    return out


def declarators(code):
    """How many names a one-line declaration declares ("int16_t x = 0, y = 0;" two): its
    commas outside brackets, plus one. A function or anything else counts as one."""
    depth = 0
    count = 1
    for c in code:
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        elif c == "," and depth == 0:
            count += 1
        if c == "(" and depth == 1 and count == 1:
            return 1
    return count


DECLARED = re.compile(r"^\s*(.*?)\b[A-Za-z_]\w*\s*[(\[={;,]")


def declared_type(code):
    """What a one-line declaration declares its names as: the text before the first name
    ("void" for "void SetMode320x200(int16_t& depth);")."""
    match = DECLARED.match(code)
    return match.group(1).strip() if match else code.strip()


def group_length(lines, start):
    """The one-line declarations that follow each other from `start`: how many lines and
    how many names they declare (0, 0 when a longer declaration or a definition comes
    first)."""
    count = names = 0
    first_kind = None
    for line in lines[start:]:
        code = line if code_start(line) < 0 else line[:code_start(line)]
        if line.strip() == "" or line.strip().startswith("//") or line.strip().startswith("}"):
            break
        one_line = code.count("{") == code.count("}") and code.rstrip().endswith((";", "}"))
        if not one_line:
            return (count, names) if count > 1 else (0, 0)
        kind = declared_type(code)
        if count and kind != first_kind:
            # Declarations of different kinds each want a comment of their own.
            return (0, 0) if count == 1 and names == 1 else (count, names)
        first_kind = kind if count == 0 else first_kind
        count += 1
        names += declarators(code)
    return count, names


def filter_header(lines):
    out = []
    stack = []         # one entry per open brace: True for a scope, False for a body
    statement = ""     # the code since the last ";", "{" or "}"
    block = []         # the comment lines read and not yet given out
    seen_code = False  # whether any line of code came before
    trailing_column = -1  # the column of the last line's trailing comment
    group_end = -1     # the line that ends the declarations of a group's comment
    group_indent = ""  # the indentation of those declarations
    skip = set()       # comment lines already given out with the line above
    for index, line in enumerate(lines):
        if index in skip:
            continue
        if index == group_end:
            out.append(group_indent + "///@}")
            group_end = -1
        stripped = line.strip()
        in_scope = all(stack)
        if stripped.startswith("//"):
            column = len(line) - len(line.lstrip())
            if in_scope and not block and column == trailing_column:
                # The second line of a member's comment, under the first.
                out.append(line[:column] + "///<" + escape(stripped[2:]))
                continue
            trailing_column = -1
            if in_scope and not stripped.startswith("///"):
                block.append(line)
            else:
                out.append(line)
            continue
        # A block documents what follows it directly; the file's first block the file.
        if block:
            if not seen_code and stripped.startswith("#"):
                out.extend(convert_block(block, True))
            elif stripped == "" or stripped.startswith("#") or stripped.startswith("}"):
                out.extend(block)
            else:
                converted = convert_block(block, False)
                group_lines, group_names = group_length(lines, index)
                if group_names > 1:
                    # One comment over several declarations is the comment of each.
                    indent = line[:len(line) - len(line.lstrip())]
                    converted = [indent + "///@{"] + converted
                    group_end = index + group_lines
                    group_indent = indent
                out.extend(converted)
            block = []

        trailing_column = -1
        at = code_start(line)
        code = line if at < 0 else line[:at]
        if at >= 0 and in_scope and code.strip() and not line.startswith("///", at):
            if declarators(code) > 1 and index != group_end:
                # A comment after several names: a comment before them, for each.
                indent = code[:len(code) - len(code.lstrip())]
                comment = [indent + "//" + line[at + 2:]]
                while (index + 1 < len(lines) and lines[index + 1].strip().startswith("//")
                       and len(lines[index + 1]) - len(lines[index + 1].lstrip()) == at):
                    index += 1
                    comment.append(indent + "//" + lines[index].strip()[2:])
                    skip.add(index)
                out.extend([indent + "///@{"] + convert_block(comment, False) +
                           [code.rstrip(), indent + "///@}"])
            else:
                out.append(code + "///<" + escape(line[at + 2:]))
                trailing_column = at
        else:
            out.append(line)
        if code.strip():
            seen_code = True
        if stripped.startswith("#"):
            continue  # a preprocessor line is no part of a statement
        for c in code:
            if c == "{":
                stack.append(bool(SCOPE.match(statement)))
                statement = ""
            elif c == "}":
                if stack:
                    stack.pop()
                statement = ""
            elif c == ";":
                statement = ""
            else:
                statement += c
        statement += " "
    out.extend(block)
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    sys.stdout.write("\n".join(filter_header(lines)))


if __name__ == "__main__":
    main()
