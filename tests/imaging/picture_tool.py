#!/usr/bin/python3
"""Writes test pictures with Pillow, and turns any picture into a binary PPM.

  picture_tool.py ppm IN OUT            IN (PNG, BMP, ...) as 8-bit RGB in OUT
  picture_tool.py pattern MODE W H OUT  a deterministic W x H picture saved as BMP by
                                        Pillow; MODE 1 (1 bit), P (8-bit palette),
                                        L (8-bit grey) or RGB (24 bits)
"""
import sys

from PIL import Image


def pattern(width, height):
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 37 + y * 11) % 256, (x * 5 + y * 23 + 40) % 256, (x * y * 3 + 7) % 256)
                   for y in range(height) for x in range(width)])
    return image


def main(argv):
    if argv[1] == "ppm":
        Image.open(argv[2]).convert("RGB").save(argv[3], format="PPM")
    elif argv[1] == "pattern":
        mode, width, height, out = argv[2], int(argv[3]), int(argv[4]), argv[5]
        image = pattern(width, height)
        if mode == "P":
            image = image.quantize(colors=256)
        elif mode != "RGB":
            image = image.convert(mode)
        image.save(out, format="BMP")
    else:
        raise SystemExit("unknown command " + argv[1])


if __name__ == "__main__":
    main(sys.argv)
