#!/usr/bin/python3
"""Writes the two data resources that are not artwork: the scrollbar scheme descriptor SCROLL and the
program palette GlobalPalette, into resources/skin/. Deterministic; run it again after a change and
commit the files (the build never runs it)."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SKIN = os.path.join(HERE, "..", "..", "resources", "skin")


def name_field(text):
    data = text.encode("ascii")
    assert len(data) < 20, text
    return data + b"\0" * (20 - len(data))


def scroll_descriptor():
    # reserved, thickness, arrow length, tile length, then ten 20-byte names; empty names make the
    # forward arrows and the thumb's trailing tile mirrors of their counterparts.
    data = struct.pack("<iiii", 0, 15, 16, 7)
    for name in ("ScrollUpNormal", "ScrollUpPressed", "ScrollUpOver", "", "", "",
                 "ScrollThumbTop", "", "ScrollThumbMid", "ScrollNormal"):
        data += name_field(name)
    assert len(data) == 216
    return data


def global_palette():
    # A 4 x 8 x 8 colour cube, white first and black last, every entry marked PC_NOCOLLAPSE.
    data = struct.pack("<HH", 0x300, 256)
    for i in range(256):
        red = 252 - 84 * (i % 4)
        green = 252 - 36 * ((i // 4) % 8)
        blue = 252 - 36 * (i // 32)
        data += bytes((red, green, blue, 4))
    data += b"\0" * 4
    assert len(data) == 1032
    return data


def main():
    os.makedirs(SKIN, exist_ok=True)
    with open(os.path.join(SKIN, "SCROLL.rcdata"), "wb") as f:
        f.write(scroll_descriptor())
    with open(os.path.join(SKIN, "GlobalPalette.cutepalette"), "wb") as f:
        f.write(global_palette())


if __name__ == "__main__":
    main()
