#!/usr/bin/env python3
"""Checks the document an IPP Everywhere printer received for a year sheet sent as text.

    check_text_page.py RECEIVED.pdf GOLDEN.PRN

The CUPS server renders the text job (texttopdf) into a PDF; this reads the glyphs back out of it
(the embedded font's cmap gives each glyph its character) with their positions, and checks that
the one page holds the printed lines of the golden ESC/P stream, each on its own row (6 lines per
inch: 12 points a row) and in its own columns (12 characters per inch: 6 points a column).
Prints the differences and exits 1 when they differ.
"""
import re
import struct
import sys
import zlib

ROW_POINTS = 12.0
COLUMN_POINTS = 6.0


def objects(pdf):
    return {int(m.group(1)): m.group(2) for m in re.finditer(rb"(\d+) 0 obj(.*?)endobj", pdf, re.S)}


def stream_of(body):
    m = re.search(rb"stream\r?\n(.*)endstream", body, re.S)
    if not m:
        return None
    data = m.group(1)
    return zlib.decompress(data) if b"/FlateDecode" in body else data


def glyph_characters(font):
    """Glyph id -> character, from the format 4 subtable of a TrueType font's cmap."""
    count = struct.unpack(">H", font[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", font[12 + 16 * i: 28 + 16 * i])
        tables[tag] = (offset, length)
    base = tables[b"cmap"][0]
    subtables = struct.unpack(">H", font[base + 2: base + 4])[0]
    for i in range(subtables):
        platform, encoding, offset = struct.unpack(">HHI", font[base + 4 + 8 * i: base + 12 + 8 * i])
        at = base + offset
        if struct.unpack(">H", font[at: at + 2])[0] != 4 or (platform, encoding) not in ((3, 1), (0, 3), (0, 4)):
            continue
        segments = struct.unpack(">H", font[at + 6: at + 8])[0] // 2
        ends = struct.unpack(">%dH" % segments, font[at + 14: at + 14 + 2 * segments])
        starts_at = at + 16 + 2 * segments
        starts = struct.unpack(">%dH" % segments, font[starts_at: starts_at + 2 * segments])
        deltas = struct.unpack(">%dh" % segments, font[starts_at + 2 * segments: starts_at + 4 * segments])
        ranges_at = starts_at + 4 * segments
        ranges = struct.unpack(">%dH" % segments, font[ranges_at: ranges_at + 2 * segments])
        glyphs = {}
        for s in range(segments):
            for code in range(starts[s], min(ends[s], 0x7F) + 1):
                if ranges[s] == 0:
                    glyph = (code + deltas[s]) & 0xFFFF
                else:
                    where = ranges_at + 2 * s + ranges[s] + 2 * (code - starts[s])
                    glyph = struct.unpack(">H", font[where: where + 2])[0]
                    glyph = (glyph + deltas[s]) & 0xFFFF if glyph else 0
                glyphs.setdefault(glyph, chr(code))
        return glyphs
    sys.exit("the embedded font has no Unicode cmap")


def printed_lines(golden):
    """The lines an ESC/P printer prints from the golden stream (controls and escapes out)."""
    for control in (b"\x1b@", b"\x1b\x0f", b"\x1bS\x00", b"\x1bT", b"\x12", b"\x1bG", b"\x1bE", b"\x07"):
        golden = golden.replace(control, b"")
    lines = golden.replace(b"\r", b"").decode("ascii").split("\n")
    while lines and not lines[-1].strip():
        lines.pop()
    return lines


def main():
    pdf = open(sys.argv[1], "rb").read()
    expected = printed_lines(open(sys.argv[2], "rb").read())
    objs = objects(pdf)
    pages = sum(1 for body in objs.values() if re.search(rb"/Type\s*/Page\b(?!s)", body))
    font = next(stream_of(body) for body in objs.values() if b"/Length1" in body)
    glyphs = glyph_characters(font)
    drawn = []  # (x, y, text)
    for body in objs.values():
        content = stream_of(body) if b"stream" in body else None
        if not content or b"Tj" not in content:
            continue
        for m in re.finditer(rb"BT\s+([-\d.]+)\s+([-\d.]+)\s+Td.*?<([0-9a-fA-F]*)>\s*Tj\s*ET", content, re.S):
            hexes = m.group(3).decode()
            text = "".join(glyphs.get(int(hexes[i: i + 4], 16), "?") for i in range(0, len(hexes), 4))
            drawn.append((float(m.group(1)), float(m.group(2)), text))
    problems = []
    if pages != 1:
        problems.append("%d pages, not 1" % pages)
    if not drawn:
        problems.append("no text on the page")
    else:
        first = next(i for i, line in enumerate(expected) if line.strip())
        x0, y0, _ = drawn[0]
        margin = x0 - COLUMN_POINTS * (len(expected[first]) - len(expected[first].lstrip(" ")))
        page = {}
        for x, y, text in drawn:
            row = first + round((y0 - y) / ROW_POINTS)
            column = round((x - margin) / COLUMN_POINTS)
            line = page.get(row, "")
            page[row] = line.ljust(column)[:column] + text
        for row in sorted(set(page) | set(range(len(expected)))):
            want = expected[row].rstrip() if row < len(expected) else ""
            got = page.get(row, "").rstrip()
            if got != want:
                problems.append("row %d: %r, not %r" % (row + 1, got, want))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
