"""The application icon: a small graphite drum machine in the skin's own look, with a display that
shows an orange pulse and a 4 x 4 block of pads lit in a groove. It is drawn for each size it is
shipped in rather than scaled from the largest, so the 48-pixel one keeps whole-pixel pads.

The program carries both sizes among its resources (for its window icon) and the build installs the
same files as the desktop's icon for the program and for its song and preset file types."""

import io

from PIL import Image, ImageDraw

import skinkit as k

SIZES = (256, 48)

# Which pads are lit, row by row from the top: a kick on every beat, snare backbeats, hats between,
# and one pad under the mouse in the skin's cool colour.
LIT = [
    "X...",
    "..X.",
    ".X.X",
    "X.C.",
]

# The pulse on the display, in 256ths of the icon: flat, a sharp beat, a smaller echo, flat.
PULSE = [(40, 64), (92, 64), (104, 64), (116, 42), (128, 84), (140, 56), (150, 68), (160, 64), (216, 64)]


def _u(v, size):
    """A position given in 256ths of the icon, in whole pixels of this size."""
    return int(round(v * size / 256))


def _box(x0, y0, x1, y1, size):
    a, b, c, d = (_u(v, size) for v in (x0, y0, x1, y1))
    return a, b, c - a, d - b


def _line_mask(points, width, size, scale=4):
    """An anti-aliased polyline with round joints, drawn large and reduced."""
    big = Image.new("L", (size * scale, size * scale), 0)
    d = ImageDraw.Draw(big)
    pts = [(x * size * scale / 256, y * size * scale / 256) for x, y in points]
    w = max(scale, int(round(width * size * scale / 256)))
    d.line(pts, fill=255, width=w, joint="curve")
    for x, y in (pts[0], pts[-1]):
        d.ellipse((x - w / 2, y - w / 2, x + w / 2, y + w / 2), fill=255)
    return big.resize((size, size), Image.BOX)


def app_icon(size):
    img = k.new_layer(size, size)
    small = size < 64
    # A soft shadow under the body, then the body with its lit top edge and a darker foot.
    x, y, w, h = _box(12, 22, 244, 242, size)
    r = _u(30, size)
    k.shape(img, x, y + max(1, _u(6, size)), w, h, r, (0, 0, 0), opacity=90)
    x, y, w, h = _box(12, 16, 244, 236, size)
    k.shape(img, x, y, w, h, r, k.vgradient(w, h, (64, 69, 77), k.GRAPHITE_DEEP))
    k.outline(img, x, y, w, h, r, k.GROOVE, opacity=200, width=max(1, _u(3, size)))
    k.fill(img, x + r, y + max(1, _u(3, size)), w - 2 * r, 1, k.RIDGE)
    if not small:
        k.fill(img, x + r, y + max(1, _u(3, size)) + 1, w - 2 * r, 1, (84, 90, 100))

    # The display: a sunk dark well with the pulse in the accent colour.
    dx, dy, dw, dh = _box(32, 36, 224, 92, size)
    k.shape(img, dx, dy, dw, dh, max(1, _u(8, size)), k.GROOVE)
    k.shape(img, dx + 1, dy + 1, dw - 2, dh - 2, max(1, _u(7, size)), k.vgradient(dw - 2, dh - 2, (18, 20, 23), (34, 37, 42)))
    glow = _line_mask(PULSE, 16, size)
    k.paint_mask(img, glow, k.ACCENT, opacity=70)
    k.paint_mask(img, _line_mask(PULSE, 8 if not small else 12, size), k.ACCENT)

    # The pads: raised graphite keys; lit ones glow orange, the hovered one cyan.
    for row, pattern in enumerate(LIT):
        for col, mark in enumerate(pattern):
            px, py, pw, ph = _box(32 + 50 * col, 108 + 32 * row, 72 + 50 * col, 132 + 32 * row, size)
            pr = max(1, _u(6, size))
            if mark == "X":
                top, bottom, rim = (255, 150, 96), k.ACCENT, k.ACCENT_DARK
            elif mark == "C":
                top, bottom, rim = k.COOL_LIGHT, k.COOL, k.COOL_DARK
            else:
                top, bottom, rim = (84, 90, 100), (54, 58, 65), k.GROOVE
            if mark != "." and not small:
                k.shape(img, px - 3, py - 3, pw + 6, ph + 6, pr + 3, bottom, opacity=60)
            k.shape(img, px, py, pw, ph, pr, rim)
            k.shape(img, px + 1, py, pw - 2, ph - 1, pr, k.vgradient(pw - 2, ph - 1, top, bottom))
    return img


def png(img):
    """PNG bytes without time stamps or other metadata, so the same drawing gives the same bytes."""
    out = io.BytesIO()
    img.save(out, format="PNG", optimize=False, compress_level=9)
    return out.getvalue()


def all_icons():
    """Resource name -> image: AppIcon256 and AppIcon48."""
    return {"AppIcon%d" % s: app_icon(s) for s in SIZES}
