#!/usr/bin/env python3
"""Draws the game's artwork and writes its level.

Writes scorebar.bmp, titbalk.bmp, underbar.bmp, bALL.bmp, block.bmp and lv1.txt into the
folder given on the command line (this script's own folder by default). The output is
the same byte for byte on every run: the pictures are drawn pixel by pixel from the
tables below and the BMP bytes are packed here with struct, so nothing else is needed.

    make_artwork.py --icons FOLDER

writes the program's icon instead, kardo-32.png, kardo-64.png and kardo-128.png: bricks,
the ball and a paddle of the artwork on a rounded panel, drawn on a 32-pixel grid and
enlarged pixel for pixel. The PNG bytes are packed here too (zlib, no time stamp), so they
are also the same on every run.

All five pictures are 8-bit, uncompressed, bottom-up Windows bitmaps with a 40-byte
information header, and they share one palette. The game shows everything in the
palette of block.bmp, the file it loads last, so sharing it keeps every sprite in the
colours it was drawn in.

Colour 0 is black and also the transparent colour of every sprite, and the ball sees it
as empty space: every pixel the ball must bounce off (bricks, capsules, paddles, bars)
is drawn in a non-zero colour, and 0 is used only where nothing should be.
"""

import os
import struct
import sys
import zlib

# --- Palette ---------------------------------------------------------------------------

PALETTE = [(0, 0, 0)] * 256


def mix(a, b, t):
    """The colour a fraction t of the way from a to b."""
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def scale(a, f):
    return tuple(max(0, min(255, int(round(x * f)))) for x in a)


WHITE = (255, 255, 255)

# Fixed entries that the program itself uses: 3 is the ball count in the status bar,
# 15 the readers' messages, 30 the two texts of the pause screen. All three are bright
# and stand out on black.
BLACK = 0
PANEL = 1          # the calm background behind the ball count
PANEL_EDGE = 2     # the rim of that background
COUNT = 3          # the ball count, drawn by the game
LABEL = 4          # "BALLS"
LABEL_SHADOW = 5
MESSAGE = 15       # white
PAUSE_TEXT = 30    # "speed 4/6 ..." and "press space to continue"

PALETTE[PANEL] = (12, 16, 44)
PALETTE[PANEL_EDGE] = (56, 66, 120)
PALETTE[COUNT] = (255, 224, 64)
PALETTE[LABEL] = (206, 212, 232)
PALETTE[LABEL_SHADOW] = (14, 14, 24)
PALETTE[MESSAGE] = WHITE
PALETTE[PAUSE_TEXT] = (128, 232, 255)

# A grey ramp for anything else that wants one (16..29, 31).
for i in range(16, 32):
    if i != PAUSE_TEXT:
        v = 16 + (i - 16) * 15
        PALETTE[i] = (v, v, v)

# A material is eight shades of one colour, from the brightest glint to the crack.
SHADES = ("gloss", "hi", "lt", "base", "mid", "sh", "out", "crack")


def material(first, base):
    """Allocates eight palette entries from `first` and returns a name -> index map."""
    colours = {
        "gloss": mix(base, WHITE, 0.75),
        "hi": mix(base, WHITE, 0.45),
        "lt": mix(base, WHITE, 0.18),
        "base": base,
        "mid": scale(base, 0.85),
        "sh": scale(base, 0.60),
        "out": scale(base, 0.36),
        "crack": scale(base, 0.20),
    }
    index = {}
    for k, name in enumerate(SHADES):
        PALETTE[first + k] = colours[name]
        index[name] = first + k
    return index


# Brick codes 1 to 4: the same stone, duller and darker after every hit.
BRICK1 = material(32, (96, 184, 255))
BRICK2 = material(40, (64, 126, 212))
BRICK3 = material(48, (62, 84, 158))
BRICK4 = material(56, (66, 58, 104))
NARROW = material(64, (222, 60, 72))    # capsule that narrows the paddle
WIDEN = material(72, (56, 188, 92))     # capsule that widens the paddle
STEEL = material(80, (124, 200, 228))   # paddle body
CAP = material(88, (226, 70, 60))       # paddle end caps
BALL = material(96, (200, 204, 220))    # the ball
BAR = material(104, (96, 70, 150))      # side bar
GOLD = material(112, (250, 200, 70))    # the name on the side bar
STRIP = material(120, (70, 78, 108))    # status bar

# --- Pictures ----------------------------------------------------------------------------


def canvas(width, height, colour=BLACK):
    return [[colour] * width for _ in range(height)]


def blit(img, ox, oy, tile):
    for y, row in enumerate(tile):
        for x, c in enumerate(row):
            img[oy + y][ox + x] = c


# Glyphs 5 x 7, drawn for this game.
GLYPHS = {
    "A": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "B": ["XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."],
    "D": ["XXX..", "X..X.", "X...X", "X...X", "X...X", "X..X.", "XXX.."],
    "K": ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    "L": ["X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"],
    "O": [".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "S": [".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."],
}


def glyph(img, ox, oy, letter, colour, shadow):
    """A letter with a drop shadow one pixel down and to the right."""
    rows = GLYPHS[letter]
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == "X":
                img[oy + y + 1][ox + x + 1] = shadow
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == "X":
                img[oy + y][ox + x] = colour


def bevel_tile(mat):
    """A 24 x 10 brick: lit from the top left, shadowed at the bottom right, with a rim
    in the darkest shade so that neighbouring bricks stay apart without any black."""
    t = canvas(24, 10)
    for y in range(10):
        for x in range(24):
            if y == 9 or x == 23:
                c = mat["out"]
            elif y == 0 or x == 0:
                c = mat["hi"]
            elif y == 8 or x == 22:
                c = mat["sh"]
            elif y == 1 or x == 1:
                c = mat["lt"]
            else:
                c = mat["base"] if y <= 4 else mat["mid"]
            t[y][x] = c
    t[0][23] = mat["sh"]
    t[9][0] = mat["sh"]
    for x in range(3, 8):
        t[2][x] = mat["gloss"]
    t[3][3] = mat["gloss"]
    return t


# Cracks, as pixel paths inside the brick; each hit adds to the last picture's cracks.
CRACK_A = [(15, 1), (16, 2), (16, 3), (17, 4), (17, 5)]
CRACK_B = [(16, 6), (16, 7), (15, 8)]
CRACK_C = [(4, 8), (5, 7), (6, 6), (6, 5), (7, 4), (8, 4)]
CRACK_D = [(10, 1), (10, 2), (11, 3), (12, 4), (12, 5), (13, 6), (14, 6)]
CRACK_E = [(19, 8), (20, 7), (21, 6), (8, 4), (9, 5)]


def cracked(mat, paths):
    t = bevel_tile(mat)
    for path in paths:
        for x, y in path:
            t[y][x] = mat["crack"]
            # A lit edge beside the crack makes it read as a groove.
            if x + 1 < 22 and (x + 1, y) not in path:
                t[y][x + 1] = mat["lt"]
    # Chipped corner on the most worn brick.
    if len(paths) >= 4:
        for x, y in ((21, 1), (20, 1), (21, 2)):
            t[y][x] = mat["out"]
    return t


CHEVRON_RIGHT = ["XX..", ".XX.", "..XX", ".XX.", "XX.."]
CHEVRON_LEFT = ["..XX", ".XX.", "XX..", ".XX.", "..XX"]


def capsule_tile(mat, first, second):
    """A capsule brick with two chevrons that say what it does to the paddle."""
    t = bevel_tile(mat)
    for ox, shape in ((7, first), (13, second)):
        for y, row in enumerate(shape):
            for x, ch in enumerate(row):
                if ch == "X":
                    t[2 + y + 1][ox + x + 1] = mat["out"]
        for y, row in enumerate(shape):
            for x, ch in enumerate(row):
                if ch == "X":
                    t[2 + y][ox + x] = MESSAGE
    return t


def block_sheet():
    """block.bmp: a 3 x 2 sheet of 24 x 10 tiles.
    Left column: codes 1 (top) and 2; middle: codes 3 and 4; right: capsules 101, 102."""
    img = canvas(72, 20)
    blit(img, 0, 0, cracked(BRICK1, []))
    blit(img, 0, 10, cracked(BRICK2, [CRACK_A]))
    blit(img, 24, 0, cracked(BRICK3, [CRACK_A, CRACK_B, CRACK_C]))
    blit(img, 24, 10, cracked(BRICK4, [CRACK_A, CRACK_B, CRACK_C, CRACK_D, CRACK_E]))
    # 101 narrows the paddle: arrows pointing inwards. 102 widens it: arrows outwards.
    blit(img, 48, 0, capsule_tile(NARROW, CHEVRON_RIGHT, CHEVRON_LEFT))
    blit(img, 48, 10, capsule_tile(WIDEN, CHEVRON_LEFT, CHEVRON_RIGHT))
    return img


def paddle(width, cap):
    """One paddle, 5 rows high: shiny steel with red end caps, no black pixel anywhere
    (the ball and the capsules must see the whole paddle)."""
    rows = ("gloss", "hi", "base", "mid", "sh")
    t = canvas(width, 5)
    for y, shade in enumerate(rows):
        for x in range(width):
            mat = CAP if x < cap or x >= width - cap else STEEL
            t[y][x] = mat[shade]
    # Rounded ends: the corners in the caps' darkest shades.
    for x in (0, width - 1):
        t[0][x] = CAP["sh"]
        t[4][x] = CAP["out"]
    # A glint on the body.
    for x in range(cap + 2, cap + 2 + max(2, width // 8)):
        t[1][x] = STEEL["gloss"]
    return t


def underbar():
    """underbar.bmp: the three paddles stacked at rows 0, 5 and 10."""
    img = canvas(61, 15)
    blit(img, 0, 0, paddle(61, 4))
    blit(img, 0, 5, paddle(40, 4))
    blit(img, 0, 10, paddle(20, 3))
    return img


def ball():
    """bALL.bmp: a 3 x 3 ball, bright in the middle and dimmer at the corners, so that it
    reads as round at this size."""
    c, e, m = BALL["mid"], BALL["lt"], WHITE_INDEX
    return [[c, e, c], [e, m, e], [c, e, c]]


def side_bar():
    """titbalk.bmp: the 8 x 200 bar at the right edge, with the name written downwards."""
    img = canvas(8, 200)
    order = ("base", "mid", "sh", "out")
    for y in range(200):
        # A slow vertical sheen: brightest in the middle, darker towards both ends.
        shade = order[min(3, abs(y - 100) * 4 // 101)]
        for x in range(8):
            img[y][x] = BAR[shade]
        img[y][0] = BAR["hi"]
        img[y][1] = BAR["lt"]
        img[y][7] = BAR["crack"]
    name = "KARDO"
    top = 100 - (len(name) * 10 - 3) // 2
    for k, letter in enumerate(name):
        glyph(img, 1, top + 10 * k, letter, GOLD["hi"], GOLD["crack"])
    return img


def score_bar():
    """scorebar.bmp: the 320 x 10 status strip. "BALLS" at the left, then a calm dark
    panel for the count that the game prints from x = 58 in rows 2 to 9."""
    img = canvas(320, 10)
    for y in range(10):
        shade = ("hi", "lt", "base", "base", "mid", "mid", "mid", "sh", "sh", "out")[y]
        for x in range(320):
            img[y][x] = STRIP[shade]
    for k, letter in enumerate("BALLS"):
        glyph(img, 8 + 6 * k, 2, letter, LABEL, LABEL_SHADOW)
    # The panel behind the count: room for three digits (x 58 to 81) and a margin.
    for y in range(1, 10):
        for x in range(53, 88):
            img[y][x] = PANEL_EDGE if (y == 1 or x in (53, 87)) else PANEL
    # Rivets along the rest of the strip, one under every brick column.
    for x in range(104, 312, 24):
        img[4][x] = STRIP["gloss"]
        img[4][x + 1] = STRIP["lt"]
        img[5][x] = STRIP["lt"]
        img[5][x + 1] = STRIP["crack"]
    return img


WHITE_INDEX = MESSAGE

# --- Level -------------------------------------------------------------------------------

# 15 rows of 13 brick codes: 1 takes four hits, 4 takes one, 101 drops a capsule that
# narrows the paddle, 102 one that widens it, 0 is a gap.
LEVEL = [
    [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
    [0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0],
    [0, 1, 102, 2, 1, 0, 4, 0, 1, 2, 102, 1, 0],
    [0, 1, 2, 2, 1, 0, 3, 0, 1, 2, 2, 1, 0],
    [0, 1, 1, 1, 1, 0, 2, 0, 1, 1, 1, 1, 0],
    [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
    [3, 3, 3, 101, 3, 3, 102, 3, 3, 101, 3, 3, 3],
    [4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4],
    [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
    [0, 2, 0, 2, 0, 2, 102, 2, 0, 2, 0, 2, 0],
    [0, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 0],
    [0, 0, 0, 4, 0, 4, 101, 4, 0, 4, 0, 0, 0],
    [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
    [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
    [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
]


def level_text():
    assert len(LEVEL) == 15 and all(len(row) == 13 for row in LEVEL)
    return "".join(", ".join("%3d" % v for v in row) + "\n" for row in LEVEL)


# --- BMP writer --------------------------------------------------------------------------


def bmp_bytes(rows):
    """An 8-bit, uncompressed, bottom-up BMP with a 40-byte header and the palette."""
    height = len(rows)
    width = len(rows[0])
    stride = (width + 3) & ~3
    pixels = b"".join(bytes(row) + b"\0" * (stride - width) for row in reversed(rows))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels),
                              2835, 2835, 256, 0)
    return file_header + info_header + palette + pixels


# --- Icon --------------------------------------------------------------------------------

ICON_GRID = 32
ICON_SIZES = (32, 64, 128)
CLEAR = -1  # a pixel outside the icon's rounded panel


def icon_brick(mat, width, height):
    """A brick of the field at icon size, with the bevel of the game's bricks."""
    t = canvas(width, height, mat["base"])
    for y in range(height):
        for x in range(width):
            if y == height - 1 or x == width - 1:
                t[y][x] = mat["out"]
            elif y == 0 or x == 0:
                t[y][x] = mat["hi"]
            elif y >= height // 2 + 1:
                t[y][x] = mat["mid"]
    t[1][1] = mat["gloss"]
    t[1][2] = mat["gloss"]
    return t


def icon():
    """The icon on its 32 x 32 grid, as palette indexes (CLEAR outside the panel)."""
    n = ICON_GRID
    img = canvas(n, n, PANEL)
    # A panel with rounded corners and a rim, so the icon reads on light and dark themes.
    for y in range(n):
        for x in range(n):
            dx = min(x, n - 1 - x)
            dy = min(y, n - 1 - y)
            if dx + dy < 3:
                img[y][x] = CLEAR
            elif dx == 0 or dy == 0 or dx + dy == 3:
                img[y][x] = PANEL_EDGE
    # Three rows of bricks, the capsule bricks among them.
    rows = ((BRICK1, BRICK1, BRICK1), (NARROW, BRICK2, WIDEN), (BRICK3, BRICK4, BRICK3))
    for r, mats in enumerate(rows):
        for c, mat in enumerate(mats):
            blit(img, 3 + 9 * c, 4 + 5 * r, icon_brick(mat, 8, 4))
    # The ball on its way up, and the paddle below it.
    blit(img, 19, 20, ball())
    blit(img, 9, 26, paddle(14, 2))
    return img


def png_bytes(rows, size):
    """An RGBA PNG of the palette picture, each grid pixel enlarged to size / grid."""
    factor = size // len(rows)
    raw = bytearray()
    for row in rows:
        line = bytearray([0])  # filter type 0: the bytes as they are
        for c in row:
            pixel = (0, 0, 0, 0) if c == CLEAR else PALETTE[c] + (255,)
            line.extend(bytes(pixel) * factor)
        raw.extend(bytes(line) * factor)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def write_icons(out):
    os.makedirs(out, exist_ok=True)
    picture = icon()
    for size in ICON_SIZES:
        with open(os.path.join(out, "kardo-%d.png" % size), "wb") as f:
            f.write(png_bytes(picture, size))
    return 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--icons":
        if len(argv) != 3:
            sys.stderr.write("usage: make_artwork.py --icons FOLDER\n")
            return 2
        return write_icons(argv[2])
    out = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    pictures = {
        "scorebar.bmp": score_bar(),
        "titbalk.bmp": side_bar(),
        "underbar.bmp": underbar(),
        "bALL.bmp": ball(),
        "block.bmp": block_sheet(),
    }
    for name, rows in pictures.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bmp_bytes(rows))
    with open(os.path.join(out, "lv1.txt"), "w", newline="\n") as f:
        f.write(level_text())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
