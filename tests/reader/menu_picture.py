#!/usr/bin/python3
# Feeds the bytes a caller received (code page 437 text with ANSI sequences) to the pyte
# terminal emulator and prints every cell of its 80 by 25 screen, one per line:
# "row column codepoint foreground background bold", rows and columns from 1.
# Exits 77 when pyte is not installed.
import sys

try:
    import pyte
except ImportError:
    sys.exit(77)

screen = pyte.Screen(80, 25)
stream = pyte.Stream(screen)
with open(sys.argv[1], "rb") as received:
    # cp437 keeps the control bytes, ESC included, as themselves.
    stream.feed(received.read().decode("cp437"))

for row in range(25):
    for column in range(80):
        cell = screen.buffer[row][column]
        glyph = ord(cell.data[0]) if cell.data else 32
        print(row + 1, column + 1, glyph, cell.fg, cell.bg, int(cell.bold))
