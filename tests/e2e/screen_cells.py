#!/usr/bin/env python3
"""Screen cells of a tmux pane, read from `tmux capture-pane -p -e`, and checked against an
expectation of rows of text and an attribute legend.

  screen_cells.py compare CAPTURE EXPECTED [--leave-out ROW] [--scrolled N] [--ascii]
                                             exit 0 when the screen matches, else a diff and 1
  screen_cells.py dump CAPTURE ["x=NN ..."]  the screen as an expectation file (below), with
                                             letters of its own added to the program's

Each cell is a character, a PC attribute byte (foreground 0-15 in bits 0-3, background 0-7 in
bits 4-6, blink in bit 7) and the monochrome modes (bold, reverse, underline). Terminal colours
are mapped back to the PC's order; a bright foreground is colour 90-97 (or 8-15 of 38;5;n), or
bold on colours 30-37 on a terminal of 8 colours; a 24-bit colour (38:2::R:G:B, 38:2:R:G:B or
38;2;R;G;B) is the PC colour of that value in the CGA/VGA palette. The terminal's default colours
count as light grey on black (attribute 7).

A CAPTURE may also be xterm's print of its screen with attributes (printAttributes 2): its line
attributes (ESC # 5) and carriage returns are passed over, and the blanks it leaves out at the
end of a row count as attribute 7.

Expectation file:

  # comment
  @legend k=bg:0 B=143
                     letters of the test's own: a letter names an attribute, or with "bg:N" any
                     attribute of background N (a blank shows only its background). They add to
                     the letters of the program's attributes in tests/support/attribute_legend.txt
                     (w 7, y 14, c 15, f 30, h 31, t 112, r 12, g 10, b 140, e 78, q 79), the
                     in-process tests' too, and may not give one of those another attribute.
  @wild ~            text character that matches any character (none by default)
  @text              rows of text: "NN|text|", compared from column 1 over the text's length
   1| Tuesday 12-31-91  11:05:~~ pm     1991 |
  @attrs             rows of legend letters, "NN|letters|"; a space checks nothing
   3|ffffffffttttttttffffff|
  @cells             single cells, "ROW COL LETTER": for scattered samples
  17 65 b

A row's column can be moved with "NN,CC|...|" (starting at column CC). A row followed by "*N",
"NN|...|*N", is that row N times over, on rows NN to NN+N-1 ("this row, 8 times"); the dump
writes equal rows one after another that way.

--ascii checks the text as the ASCII look-alikes of its characters (frames as + = - |, arrows as
^ v < >), as a locale without UTF-8 or a terminal that draws them two cells wide gets them.

The expectation states the program's picture; two options say where its rows stand on the
terminal: --leave-out ROW, the terminal one row short leaves that row out (the rows below it stand
one higher); --scrolled N, the terminal has since scrolled up by N lines (rows that scrolled off
are not checked).

When the screen differs, compare prints the differences and then the whole screen as an
expectation file, ready to paste.
"""

import os
import re
import sys

# Terminal colour numbers (black, red, green, yellow, blue, magenta, cyan, white) -> PC colours.
TERMINAL_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]
COLUMNS = 80
SGR = re.compile(r"\x1b\[([0-9;:]*)m")
OTHER_ESCAPE = re.compile(r"\x1b(\[[0-9;?]*[A-Za-z]|\][^\x07]*\x07|[()][0-9A-Za-z]|#[0-9])")
# The PC's 16 colours as the CGA and VGA show them, by their 24-bit value.
PC_OF_RGB = {rgb: pc for pc, rgb in enumerate([
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF])}
# The ASCII look-alikes of the characters the expectations use beyond ASCII.
ASCII_OF = dict(zip("╒╕╘╛═─│║┌┐└┘↑↓→←", "++++=-||++++^v><"))


class Cell:
    __slots__ = ("ch", "fg", "bg", "bold", "blink", "reverse", "underline")

    def __init__(self, ch=" ", fg=None, bg=None, bold=False, blink=False, reverse=False, underline=False):
        self.ch, self.fg, self.bg = ch, fg, bg
        self.bold, self.blink, self.reverse, self.underline = bold, blink, reverse, underline

    def attr(self):
        """The PC attribute byte this cell shows."""
        fg = 7 if self.fg is None else self.fg
        bg = 0 if self.bg is None else self.bg
        if self.bold and fg < 8:
            fg += 8
        if self.reverse:
            fg, bg = bg, fg
        return (fg & 15) | ((bg & 7) << 4) | (0x80 if self.blink else 0)


class Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = self.bg = None
        self.bold = self.blink = self.reverse = self.underline = False

    def apply(self, params):
        # A 24-bit colour in the ITU form, its parts joined by ':' (the colour space may be left
        # out or empty), read as the common form 38;2;R;G;B.
        groups = []
        for group in (params.split(";") if params else ["0"]):
            parts = group.split(":")
            if len(parts) >= 5 and parts[0] in ("38", "48") and parts[1] == "2":
                group = ";".join([parts[0], "2"] + parts[-3:])
            groups.append(group)
        params = ";".join(groups)
        codes = [int(p) if p else 0 for p in re.split(r"[;:]", params)]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.reset()
            elif c == 1:
                self.bold = True
            elif c == 22:
                self.bold = False
            elif c == 4:
                self.underline = True
            elif c == 24:
                self.underline = False
            elif c in (5, 6):
                self.blink = True
            elif c == 25:
                self.blink = False
            elif c == 7:
                self.reverse = True
            elif c == 27:
                self.reverse = False
            elif 30 <= c <= 37:
                self.fg = TERMINAL_TO_PC[c - 30]
            elif 90 <= c <= 97:
                self.fg = TERMINAL_TO_PC[c - 90] + 8
            elif c == 39:
                self.fg = None
            elif 40 <= c <= 47:
                self.bg = TERMINAL_TO_PC[c - 40]
            elif 100 <= c <= 107:
                self.bg = TERMINAL_TO_PC[c - 100] + 8
            elif c == 49:
                self.bg = None
            elif c in (38, 48) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    n = codes[i + 2]
                    value = (TERMINAL_TO_PC[n] if n < 8 else TERMINAL_TO_PC[n - 8] + 8) if n < 16 else -1
                    i += 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    r, g, b = codes[i + 2:i + 5]
                    value = PC_OF_RGB.get(r << 16 | g << 8 | b, -1)
                    i += 4
                else:
                    value = -1
                    i += 1
                if c == 38:
                    self.fg = value
                else:
                    self.bg = value
            i += 1

    def cell(self, ch):
        return Cell(ch, self.fg, self.bg, self.bold, self.blink, self.reverse, self.underline)


def parse_capture(text):
    """Rows of cells from `capture-pane -p -e` output; the pen carries over line ends, as tmux
    writes only the changes from one cell to the next."""
    pen = Pen()
    rows = []
    for line in text.split("\n"):
        line = line.replace("\r", "")
        cells = []
        pos = 0
        while pos < len(line):
            if line[pos] == "\x1b":
                m = SGR.match(line, pos)
                if m:
                    pen.apply(m.group(1))
                    pos = m.end()
                    continue
                m = OTHER_ESCAPE.match(line, pos)
                pos = m.end() if m else pos + 1
                continue
            cells.append(pen.cell(line[pos]))
            pos += 1
        while len(cells) < COLUMNS:
            cells.append(Cell())
        rows.append(cells)
    if rows and all(c.ch == " " for c in rows[-1]) and text.endswith("\n"):
        rows.pop()  # the newline after the last row
    return rows


def read_program_legend():
    """The letters of the program's attributes, shared with the in-process tests
    (tests/support/attribute_legend.txt)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                        "attribute_legend.txt")
    legend = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                letter, value = line.split()[:2]
                legend[letter] = int(value)
    return legend


PROGRAM_LEGEND = read_program_legend()


def parse_legend(words, number="?"):
    """Letters a test adds to the program's legend ("x=NN" or "x=bg:N"); a letter of the program's
    legend keeps its attribute."""
    legend = dict(PROGRAM_LEGEND)
    for item in words:
        letter, value = item.split("=")
        value = value if value.startswith("bg:") else int(value, 0)
        if letter in PROGRAM_LEGEND and PROGRAM_LEGEND[letter] != value:
            raise SystemExit(f"expectation line {number}: legend letter {letter} is the program's "
                             f"attribute {PROGRAM_LEGEND[letter]}, not {value}")
        legend[letter] = value
    return legend


def parse_expectation(text):
    exp = {"legend": dict(PROGRAM_LEGEND), "own": [], "wild": None, "text": [], "attrs": [],
           "cells": []}
    section = None
    row_line = re.compile(r"^\s*(\d+)(?:,(\d+))?\|(.*)\|(?:\*(\d+))?\s*$")
    for number, raw in enumerate(text.split("\n"), 1):
        line = raw.rstrip("\r")
        if section not in ("text", "attrs") and (not line.strip() or line.lstrip().startswith("#")):
            continue
        if line.startswith("@"):
            words = line[1:].split()
            section = words[0]
            if section == "legend":
                exp["own"] += words[1:]
                exp["legend"] = parse_legend(exp["own"], number)
            elif section == "wild":
                exp["wild"] = words[1]
            elif section not in ("text", "attrs", "cells"):
                raise SystemExit(f"expectation line {number}: unknown section @{section}")
            continue
        if section in ("text", "attrs"):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            m = row_line.match(line)
            if not m:
                raise SystemExit(f"expectation line {number}: not a row \"NN|...|\": {line!r}")
            first, times = int(m.group(1)), int(m.group(4) or 1)
            exp[section] += [(row, int(m.group(2) or 1), m.group(3))
                             for row in range(first, first + times)]
        elif section == "cells":
            row, col, letter = line.split()
            exp["cells"].append((int(row), int(col), letter))
        else:
            raise SystemExit(f"expectation line {number}: outside any section: {line!r}")
    return exp


def cell_at(rows, row, col):
    if 1 <= row <= len(rows) and 1 <= col <= len(rows[row - 1]):
        return rows[row - 1][col - 1]
    return Cell()


def matches(value, attr):
    """Whether a legend value (an attribute, or "bg:N") matches the attribute byte."""
    if isinstance(value, str):
        return ((attr >> 4) & 7) == int(value[3:], 0)
    return value == attr


def letter_of(attr, legend):
    for letter, value in legend.items():
        if not isinstance(value, str) and value == attr:
            return letter
    for letter, value in legend.items():
        if matches(value, attr):
            return letter
    return "?"


def row_text(rows, row):
    return "".join(c.ch for c in rows[row - 1]) if 1 <= row <= len(rows) else ""


def place_rows(exp, leave_out=None, scrolled=0):
    """The expectation with its picture rows moved to the terminal rows they stand on."""
    def terminal_row(row):
        if leave_out is not None:
            if row == leave_out:
                return None
            if row > leave_out:
                row -= 1
        row -= scrolled
        return row if row >= 1 else None

    placed = dict(exp)
    for section in ("text", "attrs", "cells"):
        placed[section] = [(terminal_row(item[0]),) + tuple(item[1:]) for item in exp[section]
                           if terminal_row(item[0]) is not None]
    return placed


def compare(rows, exp):
    problems = []
    wild = exp["wild"]
    legend = exp["legend"]
    for row, col, want in exp["text"]:
        got = "".join(cell_at(rows, row, col + i).ch for i in range(len(want)))
        if any(w != g and w != wild for w, g in zip(want, got)):
            marks = "".join(" " if (w == g or w == wild) else "^" for w, g in zip(want, got))
            problems.append(f"row {row} text from column {col}:\n"
                            f"  expected |{want}|\n  actual   |{got}|\n             {marks}")
    for row, col, want in exp["attrs"]:
        got_attrs = [cell_at(rows, row, col + i).attr() for i in range(len(want))]
        bad = [(i, w, a) for i, (w, a) in enumerate(zip(want, got_attrs))
               if w != " " and (w not in legend or not matches(legend[w], a))]
        if bad:
            got = "".join(letter_of(a, legend) for a in got_attrs)
            marks = "".join("^" if any(i == b[0] for b in bad) else " " for i in range(len(want)))
            detail = ", ".join(f"col {col + i}: {w}={legend.get(w, '?')} but {a}" for i, w, a in bad[:6])
            problems.append(f"row {row} attributes from column {col}:\n"
                            f"  expected |{want}|\n  actual   |{got}|\n             {marks}\n"
                            f"  text     |{''.join(cell_at(rows, row, col + i).ch for i in range(len(want)))}|\n"
                            f"  {detail}")
    for row, col, letter in exp["cells"]:
        cell = cell_at(rows, row, col)
        if letter not in legend or not matches(legend[letter], cell.attr()):
            problems.append(f"cell {row},{col} {cell.ch!r}: expected {letter}={legend.get(letter)}, "
                            f"actual {cell.attr()} ({letter_of(cell.attr(), legend)})")
    return problems


def numbered(lines):
    """Expectation rows "NN|line|", equal lines one after another as one row "NN|line|*N"."""
    out = []
    n = 0
    while n < len(lines):
        last = n
        while last + 1 < len(lines) and lines[last + 1] == lines[n]:
            last += 1
        out.append(f"{n + 1:2}|{lines[n]}|" + (f"*{last - n + 1}" if last > n else ""))
        n = last + 1
    return out


def dump(rows, own=()):
    """The screen as an expectation file to paste: the test's own legend letters, every row of
    text, then every row of attributes by the legend's letters ('?' for an attribute without one,
    the cell's attribute then listed below)."""
    legend = parse_legend(own)
    out = [f"@legend {' '.join(own)}"] if own else []
    out.append("@text")
    out += numbered(["".join(c.ch for c in cells) for cells in rows])
    out.append("@attrs")
    unnamed = set()
    for cells in rows:
        unnamed.update(c.attr() for c in cells if letter_of(c.attr(), legend) == "?")
    out += numbered(["".join(letter_of(c.attr(), legend) for c in cells) for cells in rows])
    if unnamed:
        out.append(f"# '?': attributes without a letter: {', '.join(str(a) for a in sorted(unnamed))}")
    return "\n".join(out)


def main(argv):
    if len(argv) >= 3 and argv[1] == "compare":
        with open(argv[2], encoding="utf-8", errors="replace") as f:
            rows = parse_capture(f.read())
        with open(argv[3], encoding="utf-8") as f:
            exp = parse_expectation(f.read())
        options = argv[4:]
        leave_out, scrolled = None, 0
        if "--ascii" in options:
            options.remove("--ascii")
            exp["text"] = [(row, col, "".join(ASCII_OF.get(ch, ch) for ch in text))
                           for row, col, text in exp["text"]]
        while options:
            if len(options) < 2 or options[0] not in ("--leave-out", "--scrolled"):
                raise SystemExit(f"compare: unknown options {options}")
            if options[0] == "--leave-out":
                leave_out = int(options[1])
            else:
                scrolled = int(options[1])
            options = options[2:]
        exp = place_rows(exp, leave_out, scrolled)
        problems = compare(rows, exp)
        if problems:
            print("\n".join(problems))
            print("--- the whole screen as an expectation file, ready to paste ---")
            print(dump(rows, exp["own"]))
            return 1
        return 0
    if len(argv) >= 3 and argv[1] == "dump":
        with open(argv[2], encoding="utf-8", errors="replace") as f:
            rows = parse_capture(f.read())
        print(dump(rows, argv[3].split() if len(argv) > 3 else ()))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
