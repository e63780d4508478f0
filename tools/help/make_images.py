#!/usr/bin/python3
"""Cuts the pictures of the help page from the skin previews (docs/images/skin, written by
tools/skin/preview.py) and copies the application icon, so the installed help holds its own copies.
Run it after the skin changes and commit what it writes:

    /usr/bin/python3 tools/help/make_images.py"""

import os
import shutil

from PIL import Image

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PREVIEWS = os.path.join(ROOT, "docs", "images", "skin")
OUT = os.path.join(ROOT, "docs", "help", "images")

# Picture name -> (preview, box as left, top, right, bottom or None for the whole preview).
PICTURES = {
    "song-screen.png": ("song-normal.png", None),
    "sounds-screen.png": ("sounds-normal.png", None),
    "control-bar.png": ("song-normal.png", (0, 0, 780, 39)),
    "arranger.png": ("song-normal.png", (0, 39, 780, 184)),
    "drum-list.png": ("song-normal.png", (0, 184, 324, 525)),
    "pattern-editor.png": ("song-normal.png", (324, 184, 780, 525)),
    "hints.png": ("hints.png", None),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (source, box) in sorted(PICTURES.items()):
        img = Image.open(os.path.join(PREVIEWS, source)).convert("RGB")
        if box is not None:
            img = img.crop(box)
        img.save(os.path.join(OUT, name), optimize=True)
    shutil.copyfile(os.path.join(ROOT, "resources", "skin", "AppIcon48.raw"), os.path.join(OUT, "brixpulse.png"))
    print("wrote %d pictures to %s" % (len(PICTURES) + 1, os.path.relpath(OUT, ROOT)))


if __name__ == "__main__":
    main()
