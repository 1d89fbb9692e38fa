#!/usr/bin/python3
# Feeds the bytes a caller received (text with ANSI sequences, in code page 437 or, with
# the argument utf-8, in UTF-8) to the pyte terminal emulator and prints every cell of
# its 80 by 25 screen, one per line: "row column codepoint foreground background bold",
# rows and columns from 1. Exits 77 when pyte is not installed.
import sys

try:
    import pyte
except ImportError:
    sys.exit(77)

screen = pyte.Screen(80, 25)
stream = pyte.Stream(screen)
encoding = sys.argv[2] if len(sys.argv) > 2 else "cp437"
with open(sys.argv[1], "rb") as received:
    # Both keep the control bytes, ESC included, as themselves; a byte that is not
    # UTF-8 stops the run.
    stream.feed(received.read().decode(encoding))

for row in range(25):
    for column in range(80):
        cell = screen.buffer[row][column]
        glyph = ord(cell.data[0]) if cell.data else 32
        print(row + 1, column + 1, glyph, cell.fg, cell.bg, int(cell.bold))
