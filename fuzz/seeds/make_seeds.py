#!/usr/bin/env python3
"""Writes the fuzzers' hand-made seeds, each for a path that the collected pictures do not
take. Run from anywhere; the files land beside this script.

  gif/long-comment.gif  a 1 x 1 GIF87a after a comment of 140 full sub-blocks (35.8 KB):
                        the extension's bytes are skipped across the reader's 32 KB chunks
  gif/full-table.gif    a 100 x 100 GIF87a of varied pixels whose codes fill the 4096-entry
                        string table and go on without a clear code, at 12 bits
  bmp/rows-after-block  a 24-bit BMP of 10922 x 3 pixels, 32 KB a row, for fuzz_bmp in 15-bit
                        colour (first byte "C"): the top two rows are read as one block, the
                        last one alone after them
  bmp/rows-before-start a 24-bit BMP of 4 x 2 pixels whose pixel data would start before the
                        file, for fuzz_bmp in 15-bit colour: both rows are read one by one
"""
import random
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        piece = data[i:i + 255]
        out += bytes([len(piece)]) + piece
    return bytes(out) + b"\x00"


def lzw(pixels, minimum_size):
    """GIF's LZW with no clear code once the table is full: the codes stay 12 bits wide."""
    clear = 1 << minimum_size
    size, next_code = minimum_size + 1, clear + 2
    table = {bytes([i]): i for i in range(clear)}
    codes = [(clear, size)]
    current = b""
    for p in pixels:
        longer = current + bytes([p])
        if longer in table:
            current = longer
            continue
        codes.append((table[current], size))
        if next_code < 4096:
            table[longer] = next_code
            next_code += 1
            if next_code - 1 == 1 << size and size < 12:
                size += 1
        current = bytes([p])
    codes.append((table[current], size))
    codes.append((clear + 1, size))
    bits, count, out = 0, 0, bytearray()
    for code, width in codes:
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(width, height, pixels, extensions=b""):
    palette = bytes(c for i in range(256) for c in (i, 255 - i, (i * 7) & 0xFF))
    head = b"GIF87a" + struct.pack("<HH", width, height) + b"\xf7\x00\x00" + palette
    image = b"," + struct.pack("<HHHH", 0, 0, width, height) + b"\x00"
    return head + extensions + image + b"\x08" + sub_blocks(lzw(pixels, 8)) + b";"


def bmp24(width, height, pixel_offset, data, first=b"B"):
    header = first + b"M" + struct.pack("<IHHi", 54 + len(data), 0, 0, pixel_offset)
    header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 0, 0, 0, 0)
    return header + data


def main():
    (HERE / "bmp").mkdir(exist_ok=True)
    stride = (3 * 10922 + 3) // 4 * 4
    rows = bytes((i * 13) & 0xFF for i in range(3 * stride))
    (HERE / "bmp" / "rows-after-block").write_bytes(bmp24(10922, 3, 54, rows, b"C"))
    (HERE / "bmp" / "rows-before-start").write_bytes(bmp24(4, 2, -12, bytes(range(24)), b"C"))
    (HERE / "gif").mkdir(exist_ok=True)
    comment = b"!\xfe" + sub_blocks(b"x" * 255 * 140)
    (HERE / "gif" / "long-comment.gif").write_bytes(gif(1, 1, [0], comment))
    rng = random.Random(29)
    pixels = [rng.randrange(256) for _ in range(100 * 100)]
    (HERE / "gif" / "full-table.gif").write_bytes(gif(100, 100, pixels))


if __name__ == "__main__":
    main()
