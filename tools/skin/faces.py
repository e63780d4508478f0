"""The faces that controls cut from the state sheets (keys, toggle keys with their lamp, hint lines)
and the small icons on them. Each function draws into an RGBA layer in that layer's coordinates."""

from PIL import Image, ImageDraw

import skinkit as k

NORMAL, OVER, PRESSED, DISABLED = "normal", "over", "pressed", "disabled"

_KEY = {
    NORMAL: dict(top=(86, 92, 102), bottom=(58, 62, 70), rim=k.GROOVE, shine=(132, 139, 150, 150),
                 label=(232, 234, 238), shift=0),
    OVER: dict(top=(100, 107, 118), bottom=(68, 73, 82), rim=k.COOL, shine=(160, 168, 180, 150),
               label=(255, 255, 255), shift=0),
    PRESSED: dict(top=(31, 34, 38), bottom=(47, 51, 57), rim=k.GROOVE, shine=None,
                  label=k.COOL_LIGHT, shift=1),
    # Nothing to do: the key flattens into the bar and its sign fades, so that it reads as there
    # but out of use rather than as a key that is pressed.
    DISABLED: dict(top=(56, 60, 67), bottom=(46, 50, 56), rim=k.GROOVE, shine=(74, 79, 88, 150),
                   label=(100, 106, 116), shift=0),
}


def key(layer, x, y, w, h, state, radius=None):
    """A raised key; hovering rims it with the cool highlight, pressing sinks it."""
    s = _KEY[state]
    r = radius if radius is not None else (3 if h <= 15 else 4)
    k.shape(layer, x, y, w, h, r, s["rim"])
    k.shape(layer, x + 1, y + 1, w - 2, h - 2, max(1, r - 1), k.vgradient(w - 2, h - 2, s["top"], s["bottom"]))
    if s["shine"]:
        k.fill(layer, x + 2, y + 1, w - 4, 1, s["shine"][:3], s["shine"][3])
    else:
        # A sunk key shows the shadow of its rim along the top.
        k.fill(layer, x + 2, y + 1, w - 4, 1, (0, 0, 0), 110)
    return s


def label_font(h, label="", room=None):
    """Bold condensed capitals; a label that would crowd its key drops one size."""
    size = 9 if h <= 15 else 10
    f = k.font(size, bold=True, condensed=True)
    if room is not None and k.text_width(label, f) > room:
        f = k.font(size - 1, bold=True, condensed=True)
    return f


def button(layer, x, y, w, h, label, state, icon=""):
    s = key(layer, x, y, w, h, state)
    f = label_font(h, label, w - 12 - (9 if icon else 0))
    shift = s["shift"]
    colour = s["label"]
    tw = k.text_width(label, f)
    cap = k.cap_top_offset(f)
    if h <= 15:
        icon_w = 6 if icon else 0
        gap = 3 if icon else 0
        x0 = x + (w - (icon_w + gap + tw)) // 2
        cap_top = y + (h - cap) // 2 + shift
        if icon:
            draw_icon(layer, icon, x0, cap_top, 6, cap, state, colour)
        k.draw_text(layer, x0 + icon_w + gap, cap_top + cap, label, f, colour)
    elif not label:
        # A key with a sign alone, for keys too narrow for a word.
        icon_box = 10
        top = y + (h - icon_box) // 2 + shift
        draw_icon(layer, icon, x + (w - icon_box) // 2, top, icon_box, icon_box, state, colour)
    else:
        icon_box = 10
        x0 = x + (w - (icon_box + 5 + tw)) // 2
        cap_top = y + (h - cap) // 2 + shift
        draw_icon(layer, icon, x0, y + (h - icon_box) // 2 + shift, icon_box, icon_box, state, colour)
        k.draw_text(layer, x0 + icon_box + 5, cap_top + cap, label, f, colour)


def lamp(layer, x, y, w, h, lit):
    """The toggle's lamp: a dark lens when off, the accent colour with a glow when on."""
    if lit:
        k.shape(layer, x - 1, y - 1, w + 2, h + 2, 2, k.ACCENT, opacity=90)
        k.shape(layer, x, y, w, h, 1, k.vgradient(w, h, (255, 170, 110), k.ACCENT))
    else:
        k.shape(layer, x, y, w, h, 1, (20, 21, 24))
        k.fill(layer, x + 1, y + 1, w - 2, h - 2, (74, 62, 58))


def toggle(layer, x, y, w, h, label, checked, pressed):
    s = key(layer, x, y, w, h, PRESSED if pressed else NORMAL)
    lw, lh = (6, 4)
    if not label:
        lamp(layer, x + (w - lw) // 2, y + (h - lh) // 2 + s["shift"], lw, lh, checked)
        return
    lamp(layer, x + 4, y + (h - lh) // 2 + s["shift"], lw, lh, checked)
    f = label_font(h, label, w - 18)
    cap = k.cap_top_offset(f)
    colour = (255, 255, 255) if checked and not pressed else s["label"]
    if not checked and not pressed:
        colour = (196, 200, 207)
    tx = x + 4 + lw + 4
    room = w - (tx - x) - 3
    tw = k.text_width(label, f)
    tx += max(0, (room - tw) // 2)
    k.draw_text(layer, tx, y + (h - cap) // 2 + s["shift"] + cap, label, f, colour)


# ---------------------------------------------------------------- icons


def _poly(layer, x, y, w, h, pts, colour):
    k.paint_mask(layer, k.polygon_mask(w, h, pts), colour, (x, y))


def draw_icon(layer, icon, x, y, w, h, state, colour):
    if icon == "play":
        c = k.ACCENT if state != PRESSED else (255, 140, 90)
        _poly(layer, x, y, w, h, [(1, 0), (w - 0.5, h / 2), (1, h)], c)
    elif icon == "stop":
        c = k.ACCENT if state != PRESSED else (255, 140, 90)
        k.shape(layer, x + 1, y + 1, w - 2, h - 2, 1, c)
    elif icon == "back":
        _poly(layer, x, y, w, h, [(w - 1, 0), (0.5, h / 2), (w - 1, h)], colour)
    elif icon == "new":
        d = ImageDraw.Draw(img := Image.new("L", (w * 4, h * 4), 0))
        d.polygon([(6, 0), (26, 0), (36, 10), (36, 39), (6, 39)], fill=255)
        d.polygon([(11, 5), (24, 5), (24, 12), (31, 12), (31, 34), (11, 34)], fill=0)
        k.paint_mask(layer, img.resize((w, h), Image.Resampling.BOX), colour, (x, y))
    elif icon == "open":
        d = ImageDraw.Draw(img := Image.new("L", (w * 4, h * 4), 0))
        d.polygon([(0, 4), (14, 4), (18, 9), (39, 9), (39, 36), (0, 36)], fill=255)
        d.rectangle((4, 16, 35, 32), fill=0)
        k.paint_mask(layer, img.resize((w, h), Image.Resampling.BOX), colour, (x, y))
    elif icon == "save":
        d = ImageDraw.Draw(img := Image.new("L", (w * 4, h * 4), 0))
        d.rectangle((16, 0, 23, 16), fill=255)
        d.polygon([(6, 14), (34, 14), (20, 28)], fill=255)
        d.rectangle((0, 32, 39, 39), fill=255)
        k.paint_mask(layer, img.resize((w, h), Image.Resampling.BOX), colour, (x, y))
    elif icon == "write":
        # A waveform, the song written out as audio; whole pixels so its bars stay sharp.
        for i, bar in enumerate((4, 8, 10, 6, 8, 3)):
            k.fill(layer, x + 2 * i, y + (h - bar) // 2, 1, bar, colour)
    elif icon == "help":
        f = k.font(12, bold=True)
        k.draw_text(layer, x + 2, y + h, "?", f, colour)
    elif icon in ("undo", "redo"):
        # A hooked arrow that turns back to the left; redo is its mirror image.
        d = ImageDraw.Draw(img := Image.new("L", (w * 4, h * 4), 0))
        d.polygon([(0, 12), (14, 0), (14, 24)], fill=255)
        d.rectangle((12, 8, 24, 15), fill=255)
        d.arc((8, 8, 39, 39), 270, 90, fill=255, width=8)
        d.rectangle((6, 32, 24, 39), fill=255)
        mask = img.resize((w, h), Image.Resampling.BOX)
        if icon == "redo":
            mask = mask.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
        k.paint_mask(layer, mask, colour, (x, y))
    elif icon == "quit":
        d = ImageDraw.Draw(img := Image.new("L", (w * 4, h * 4), 0))
        d.arc((2, 4, 37, 39), 300, 240, fill=255, width=5)
        d.rectangle((17, 0, 22, 20), fill=255)
        k.paint_mask(layer, img.resize((w, h), Image.Resampling.BOX), colour, (x, y))


# ---------------------------------------------------------------- hint lines

HINT_FONT = dict(size=10, condensed=True)


def _mouse(layer, x, y, which):
    """A 7 x 11 mouse with the named button lit: L, R or D (left button held while dragging)."""
    body = k.rounded_mask(7, 11, 3)
    k.paint_mask(layer, k.ring_mask(7, 11, 3), (170, 176, 186), (x, y))
    inner = Image.new("L", (7, 11), 0)
    inner.paste(255, (1, 1, 6, 5))
    inner = k.multiply_mask(inner, body)
    if which in ("L", "D"):
        half = inner.copy()
        half.paste(0, (4, 0, 7, 11))
        k.paint_mask(layer, half, k.ACCENT, (x, y))
    if which == "R":
        half = inner.copy()
        half.paste(0, (0, 0, 4, 11))
        k.paint_mask(layer, half, k.ACCENT, (x, y))
    k.fill(layer, x + 3, y + 1, 1, 4, (170, 176, 186))
    k.fill(layer, x + 1, y + 5, 5, 1, (170, 176, 186))


def _keycap(layer, x, y, name):
    f = k.font(8, bold=True, condensed=True)
    w = k.text_width(name, f) + 7
    k.outline(layer, x, y, w, 12, 3, (150, 157, 168))
    k.draw_text(layer, x + 4, y + 3 + k.cap_top_offset(f), name, f, (226, 230, 236))
    return w


def hint(layer, x, y, items):
    """A hint line on an 18-pixel bar: items are ("L" | "R" | "D" | key name, text) pairs, drawn in
    order with a wide gap between them. Returns the x just past the last text."""
    f = k.font(**HINT_FONT)
    cx = x + 7
    base = y + 13
    for n, (what, text) in enumerate(items):
        if isinstance(what, int):
            cx = x + what
            continue
        if n:
            cx += 12
        for part in what.split("+"):
            if part in ("L", "R", "D"):
                _mouse(layer, cx, y + 3, part)
                cx += 7
                if part == "D":
                    _drag_arrows(layer, cx + 1, y + 3)
                    cx += 6
            else:
                cx += _keycap(layer, cx, y + 3, part)
            cx += 2
        cx += 2
        k.draw_text(layer, cx, base, text, f, k.HINT_TEXT)
        cx += k.text_width(text, f)
    return cx


def _drag_arrows(layer, x, y):
    c = (170, 176, 186)
    art = ["..X..", ".XXX.", "XXXXX", "..X..", "..X..", "..X..", "..X..", "XXXXX", ".XXX.", "..X.."]
    k.put(layer, k.from_art(art, {"X": c}), (x, y + 1))


def hint_bar(img, x, y, w, h=18):
    """The sunk strip on which hints appear; empty when nothing is under the mouse."""
    k.shape(img, x, y, w, h, 4, (60, 65, 73))
    k.shape(img, x, y, w, h - 1, 4, k.GROOVE)
    k.shape(img, x + 1, y + 1, w - 2, h - 3, 3, k.HINT_BAR)
