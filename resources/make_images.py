#!/usr/bin/env python3
"""Draws the program's pictures: the folder glyph of the browse button (folder.bmp: 32x16, two
16x16 images, 16 colours, purple background) and the application icon (quorvelhash.png and
quorvelhash.ico, 32x32). Run it from this folder after changing a drawing; the outputs are
committed, so a build does not need it."""
import struct
import zlib

# The 16-colour palette of 4-bit bitmaps, in its usual order.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, PURPLE, SILVER, GRAY, YELLOW, WHITE = 0, 5, 7, 8, 11, 15

# An open folder: black outline, the back in yellow and white, the front flap in yellow and silver.
FOLDER = [
    "................",
    "................",
    "................",
    ".KKKK...........",
    "KYWYWK..........",
    "KWYWYWKKKKKKK...",
    "KYWYWYWYWYWYWK..",
    "KWYWYWYWYWYWYK..",
    "KYWYKKKKKKKKKKKK",
    "KWYKYSYSYSYSYSYK",
    "KYKYSYSYSYSYSYK.",
    "KWKSYSYSYSYSYK..",
    "KYKYSYSYSYSYSK..",
    "KKSYSYSYSYSYK...",
    "KKKKKKKKKKKKK...",
    "................",
]
COLOURS = {".": PURPLE, "K": BLACK, "Y": YELLOW, "W": WHITE, "S": SILVER}


def folder_images():
    normal = [[COLOURS[c] for c in row] for row in FOLDER]
    # The disabled image: the outline embossed, grey on a white shadow one pixel down and right.
    disabled = [[PURPLE] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            if FOLDER[y][x] == "K" and x + 1 < 16 and y + 1 < 16:
                disabled[y + 1][x + 1] = WHITE
    for y in range(16):
        for x in range(16):
            if FOLDER[y][x] == "K":
                disabled[y][x] = GRAY
    return [normal[y] + disabled[y] for y in range(16)]


def write_bmp4(path, rows):
    height, width = len(rows), len(rows[0])
    stride = ((width * 4 + 31) // 32) * 4
    pixels = b""
    for row in reversed(rows):  # bottom-up
        packed = bytes((row[x] << 4) | row[x + 1] for x in range(0, width, 2))
        pixels += packed + b"\0" * (stride - len(packed))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 3780, 3780, 16, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(header + info + palette + pixels)


def icon_pixels():
    """A sheet of paper with a turned-down corner and a blue '#' on it; None is transparent."""
    size = 32
    img = [[None] * size for _ in range(size)]
    left, right, top, bottom, fold = 5, 26, 2, 29, 7
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x - left + (bottom - y) < 0:
                continue
            if x > right - fold + (y - top):  # cut corner
                continue
            edge = x in (left, right) or y in (top, bottom) or x == right - fold + (y - top)
            img[y][x] = (0, 0, 0) if edge else (255, 255, 255)
    for i in range(fold + 1):  # the turned-down corner
        for j in range(i + 1):
            x, y = right - fold + j, top + i
            img[y][x] = (0, 0, 0) if j in (0, i) or i == fold else (192, 192, 192)
    blue = (0, 64, 176)
    for y in range(10, 26):  # two slanted uprights
        for dx in (0, 1):
            img[y][11 + (26 - y) // 5 + dx] = blue
            img[y][17 + (26 - y) // 5 + dx] = blue
    for x in range(9, 23):  # two bars
        for y in (14, 15, 20, 21):
            img[y][x] = blue
    return img


def write_png(path, img):
    raw = b""
    for row in img:
        raw += b"\0" + b"".join(bytes(p + (255,)) if p else b"\0\0\0\0" for p in row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    size = len(img)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_ico(path, img):
    """One 32x32 image at 24 bits per pixel, with its transparency mask."""
    size = len(img)
    xor = b"".join(b"".join(bytes(reversed(p)) if p else b"\0\0\0" for p in row) for row in reversed(img))
    mask = b""
    for row in reversed(img):
        bits = 0
        for x, p in enumerate(row):
            if p is None:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    info = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 24, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    header = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(image), 22)
    with open(path, "wb") as f:
        f.write(header + image)


if __name__ == "__main__":
    write_bmp4("folder.bmp", folder_images())
    icon = icon_pixels()
    write_png("quorvelhash.png", icon)
    write_ico("quorvelhash.ico", icon)
