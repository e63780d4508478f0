#!/usr/bin/python3
"""Composes the skin as the program shows it, from the resource files in resources/skin/ (decoded
the way the program loads them), into PNGs in docs/images/skin/: each screen with every button in
its normal, hover or pressed look, sample content drawn where the program draws its own (drum
names, grid rows, bar cells, list rows, value texts), and the small images and cursors enlarged.

    /usr/bin/python3 tools/skin/preview.py [resource folder] [output folder]"""

import os
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import skinkit as k  # noqa: E402
from layout import (  # noqa: E402
    ARRANGER_HINT, AUDIO_SETTINGS, CONTROL_BAR, CONTROL_BAR_DISABLABLE, CONTROL_BAR_SHEET_OFFSET, DRUM_LIST,
    DRUM_SHEET_OFFSET, METER, NAME_CELL, PATTERN_EDITOR, PATTERN_HINT, SCROLL_ARROW, SCROLL_THICKNESS,
    SCROLL_TILE, SONG_ARRANGER, SONG_SHEET_OFFSET, SOUND_BROWSER, STOP_BUTTON, rect)

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SKIN = os.path.join(HERE, "..", "..", "resources", "skin")
DEFAULT_OUT = os.path.join(HERE, "..", "..", "docs", "images", "skin")


class Skin:
    def __init__(self, folder):
        self.folder = folder
        self.cache = {}

    def _read(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def opaque(self, name):
        if name not in self.cache:
            self.cache[name] = k.decode_bmp_c(self._read(name + ".bmp_c"))
        return self.cache[name]

    def alpha(self, name):
        if name not in self.cache:
            self.cache[name] = k.decode_alpha_pair(self._read(name + ".rgb_bmp_c"), self._read(name + ".a_bmp_c"))
        return self.cache[name]


def sheet(skin, background, name, offset):
    """The background with a state sheet blended over it, as the sections build their sheets."""
    out = background.copy()
    k.blend_like_program(out, skin.alpha(name), offset)
    return out


def blend(canvas, img, pos, box=None):
    if box:
        img = img.crop(box)
    k.blend_like_program(canvas, img, pos)


def program_fill(canvas, x, y, w, h, colour, alpha=256):
    """BlendRect: (alpha * colour + (256 - alpha) * old) >> 8."""
    px = canvas.load()
    for j in range(max(0, y), min(canvas.height, y + h)):
        for i in range(max(0, x), min(canvas.width, x + w)):
            o = px[i, j]
            px[i, j] = tuple((alpha * colour[c] + (256 - alpha) * o[c]) >> 8 for c in range(3))


FONT_11 = k.font(11)
FONT_8 = k.font(8)


def program_text(canvas, x, y, s, colour=(0, 0, 0), f=FONT_11, clip=None):
    """Text with its top-left at (x, y), standing in for the program's own text renderer."""
    layer = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
    ImageDraw.Draw(layer).text((x, y), s, font=f, fill=colour + (255,))
    if clip:
        cx, cy, cw, ch = clip
        mask = Image.new("L", canvas.size, 0)
        mask.paste(255, (cx, cy, cx + cw, cy + ch))
        from PIL import ImageChops
        layer.putalpha(ImageChops.multiply(layer.getchannel("A"), mask))
    canvas.paste(Image.alpha_composite(canvas.convert("RGBA"), layer).convert("RGB"))


class Scroll:
    """The scrollbar and value control painting of the toolkit, for one orientation."""

    def __init__(self, skin, horizontal):
        names = ["ScrollUpNormal", "ScrollUpOver", "ScrollUpPressed", "ScrollThumbTop", "ScrollThumbMid", "ScrollNormal"]
        imgs = {n: skin.alpha(n) for n in names}
        if horizontal:
            imgs = {n: i.transpose(Image.Transpose.TRANSPOSE) for n, i in imgs.items()}
        flip = Image.Transpose.FLIP_LEFT_RIGHT if horizontal else Image.Transpose.FLIP_TOP_BOTTOM
        self.h = horizontal
        self.back = {s: imgs["ScrollUp" + s] for s in ("Normal", "Over", "Pressed")}
        self.fwd = {s: i.transpose(flip) for s, i in self.back.items()}
        self.lead = imgs["ScrollThumbTop"]
        self.trail = self.lead.transpose(flip)
        self.mid = imgs["ScrollThumbMid"]
        self.track = imgs["ScrollNormal"]

    def _at(self, canvas, img, base, along, cut=None):
        x, y = base
        if cut is not None:
            if cut <= 0:
                return
            img = img.crop((0, 0, cut, img.height) if self.h else (0, 0, img.width, cut))
        blend(canvas, img, (x + along, y) if self.h else (x, y + along))

    def bar(self, canvas, x, y, n, lo, hi, page, pos, arrow_state="Normal"):
        A, L = SCROLL_ARROW, SCROLL_TILE
        K = n - 2 * A
        if lo == hi:
            S, F = K, 0
        else:
            S = max(K * page // (hi + page - lo), 2 * L)
            F = (K - S) * (pos - lo) // (hi - lo)
        self._at(canvas, self.back[arrow_state], (x, y), 0)
        self._at(canvas, self.fwd["Normal"], (x, y), n - A)
        t = 0
        while t < F - L:
            self._at(canvas, self.track, (x, y), A + t)
            t += L
        self._at(canvas, self.track, (x, y), A + t, F - t)
        u, g = A + F + S, n - L - A
        while u < g:
            self._at(canvas, self.track, (x, y), u)
            u += L
        self._at(canvas, self.track, (x, y), u, (n - A) - u)
        self._at(canvas, self.lead, (x, y), A + F)
        self._at(canvas, self.trail, (x, y), A + F + S - L)
        m = A + F + L
        while m < A + F + S - 2 * L:
            self._at(canvas, self.mid, (x, y), m)
            m += L
        self._at(canvas, self.mid, (x, y), m, (A + F + S - L) - m)

    def option(self, canvas, x, y, w, text, arrow_state="Normal"):
        A, L, T = SCROLL_ARROW, SCROLL_TILE, SCROLL_THICKNESS
        blend(canvas, self.back[arrow_state], (x, y))
        blend(canvas, self.fwd["Normal"], (x + w - A, y))
        t = x + A
        while t < x + w - A:
            cut = min(L, x + w - A - t)
            blend(canvas, self.track.crop((0, 0, cut, T)), (t, y))
            t += L
        if text:
            tw = int(FONT_11.getlength(text))
            program_text(canvas, x + (w - tw) // 2, y - 2 + T - 14 + 1, text)


def cut(canvas, source, section, c, state_src=None):
    """A button or toggle: its rectangle cut from a composed sheet, put in its place."""
    x, y, w, h = rect(c)
    ox, oy = section.origin
    src = state_src or source
    canvas.paste(src.crop((x + ox, y + oy, x + ox + w, y + oy + h)), (x + ox, y + oy))


def place_controls(canvas, composed, section, state, checked, hs, vs, values):
    ox, oy = section.origin
    for c in section.controls:
        x, y = c.x + ox, c.y + oy
        if c.kind == "button":
            cut(canvas, None, section, c, composed[{"normal": "", "over": "Over", "pressed": "Pressed"}[state]])
        elif c.kind == "checkbox":
            on = c.id in checked
            if state == "pressed":
                cut(canvas, None, section, c, composed["Pressed" if on else "PressedAlt"])
            else:
                cut(canvas, None, section, c, composed["" if on else "Alt"])
        elif c.kind == "hscroll":
            lo, hi, page, pos = values.get(c.id, (0, 256, 64, 128))
            hs.bar(canvas, x, y, c.w, lo, hi, page, pos, "Over" if state == "over" else
                   ("Pressed" if state == "pressed" else "Normal"))
        elif c.kind == "vscroll":
            lo, hi, page, pos = values.get(c.id, (0, 10, 4, 0))
            vs.bar(canvas, x, y, c.w, lo, hi, page, pos)
        elif c.kind == "option":
            hs.option(canvas, x, y, c.w, values.get(c.id, ""), "Over" if state == "over" else "Normal")


# ---------------------------------------------------------------- screens


def control_bar(skin, state, playing=False, nothing_to_undo=False):
    bg = skin.opaque("ControlBarBackground")
    off = CONTROL_BAR_SHEET_OFFSET
    names = {"": "ControlBarButtons", "Over": "ControlBarButtonsOver", "Pressed": "ControlBarButtonsPressed"}
    composed = {s: sheet(skin, bg, n, off) for s, n in names.items()}
    canvas = bg.copy()
    hs = Scroll(skin, True)
    place_controls(canvas, composed, CONTROL_BAR, state, (), hs, None, {1100: (0, 256, 64, 180)})
    if nothing_to_undo:
        disabled = sheet(skin, bg, "ControlBarButtonsDisabled", off)
        for c in CONTROL_BAR.controls:
            if c.id in CONTROL_BAR_DISABLABLE:
                cut(canvas, None, CONTROL_BAR, c, disabled)
    if playing:
        stop = {s: sheet(skin, bg, "StopButton" + s, off) for s in ("", "Over", "Pressed")}
        src = stop[{"normal": "", "over": "Over", "pressed": "Pressed"}[state]]
        cut(canvas, None, CONTROL_BAR, STOP_BUTTON, src)
        lit = composed[""].crop((METER[0], METER[1], METER[0] + METER[2], METER[1] + METER[3]))
        canvas.paste(lit.crop((0, 0, 84, METER[3])), (METER[0], METER[1]))
        canvas.paste(lit.crop((98, 0, 112, METER[3])), (308, METER[1]))
    return canvas


DRUMS = ["Kick 909", "Snare tight", "Closed hat", "Open hat", "Clap", "Rim", "Low tom", "(Click to set...)"]
HITS = [(0, 0), (0, 6), (0, 9), (0, 12), (1, 4), (1, 12), (2, 0), (2, 2), (2, 4), (2, 6), (2, 8), (2, 10),
        (2, 12), (2, 14), (3, 14), (4, 4), (4, 12), (5, 7), (6, 13)]
ACCENTS = {(0, 0), (1, 12), (4, 12), (2, 8)}


def song_screen(skin, state):
    bg = skin.opaque("SongScreenBackground")
    off = SONG_SHEET_OFFSET
    composed = {s: sheet(skin, bg, "SongScreenButtons" + s, off) for s in ("", "Alt", "Over", "Pressed", "PressedAlt")}
    canvas = bg.copy()
    hs, vs = Scroll(skin, True), Scroll(skin, False)
    dy = DRUM_LIST.origin[1]
    px, py = PATTERN_EDITOR.origin

    # Song arranger timeline.
    s = 0
    names = {0: "1", 1: "1", 2: "2", 3: "1", 4: "fill"}
    tracks = {0: [0, 1, 2, 3, 4, 5, 6, 7], 1: [2, 3, 6, 7], 2: [4]}
    for b in range(13):
        x0 = 49 * b - s + 128
        for r in range(4):
            y = 31 + 17 * r
            if r < 3 and b in tracks[r] and b < 12:
                continue
            if r < 3 and b <= 12:
                blend(canvas, skin.alpha("SongBlank"), (x0, y))
    for r, bars in tracks.items():
        for b in bars:
            x0 = 49 * b - s + 128
            misfit = r == 2
            blend(canvas, skin.alpha("SongPatternMisfit" if misfit else "SongPattern"), (x0, 31 + 17 * r))
            name = "3" if misfit else names.get(b % 5, "1")
            tw = int(FONT_11.getlength(name))
            program_text(canvas, (98 * b - 2 * s + 305 - tw) // 2, 31 + 17 * r + 1 - 1, name, (255, 255, 255))
    for j in range(13):
        blend(canvas, skin.alpha("SongGridLine"), (49 * j - s + 128, 31))
    for b in range(12):
        if b in (2, 5):
            continue
        t = "%i" % (b + 1)
        tw = int(FONT_8.getlength(t))
        program_text(canvas, (98 * b - 2 * s + 305 - tw) // 2, 21, t, f=FONT_8, clip=(127, 23, 627, 82))
    rc, rg = skin.alpha("RepeatColour"), skin.alpha("RepeatGrey")
    blend(canvas, rc, (49 * 2 + 128 + 1, 23), (0, 0, 6, 6))
    blend(canvas, rc, (49 * 5 + 128 + 40, 23), (40, 0, 48, 6))
    blend(canvas, rg, (49 * 5 + 128 + 1, 23), (0, 0, 6, 6))
    for j, name in ((0, "SongL"), (8, "SongR")):
        blend(canvas, skin.alpha("SongMarkerLine"), (49 * j - s + 127, 31))
        blend(canvas, skin.alpha(name), (49 * j - s + 126, 23))
    for b, t in ((0, "120 4:4"), (4, "96 3:4")):
        x0 = 49 * b + 128
        blend(canvas, skin.alpha("TempoSign"), (x0, 99))
        program_text(canvas, x0 + 5, 97, t, f=FONT_8, clip=(127, 23, 627, 82))
    program_fill(canvas, 49 * 3 + 128 + 24, 31, 1, 66, (255, 97, 30), 256)

    # Hint strips: the arranger's follows the mouse; show one from a sheet and one drawn image.
    ax, ay, aw, ah = ARRANGER_HINT
    if state == "normal":
        canvas.paste(composed["Alt"].crop((ax, ay, ax + aw, ay + ah)), (ax, ay))
    elif state == "over":
        strip = bg.crop((ax, ay, ax + aw, ay + ah))
        blend(strip, skin.alpha("Control6"), (0, -1))
        canvas.paste(strip, (ax, ay))
    else:
        strip = bg.crop((ax, ay, ax + aw, ay + ah))
        blend(strip, skin.alpha("Control11"), (0, -1))
        canvas.paste(strip, (ax, ay))

    # Drum list: the hint is part of its background, the names sit on cells cut from row 0.
    hx, hy, hw, hh = 9, 323 + dy, 250, 18
    canvas.paste(composed[""].crop((hx, hy, hx + hw, hy + hh)), (hx, hy))
    nx, ny, nw, nh = NAME_CELL
    cells = {st: composed[src].crop((nx, ny + dy, nx + nw, ny + dy + nh))
             for st, src in (("normal", ""), ("over", "Over"), ("pressed", "Pressed"))}
    for r, name in enumerate(DRUMS):
        y = 31 + 17 * r + dy
        look = "normal"
        if r == 1:
            look = "over" if state != "pressed" else "pressed"
        canvas.paste(cells[look], (nx, y))
        program_text(canvas, 10, y, name, clip=(nx, y, nw, nh))

    # Pattern grid, painted as the program paints it.
    L = 384
    for r in range(len(DRUMS)):
        y = py + 31 + 17 * r
        program_fill(canvas, px + 10, y, L, 15, (255, 255, 255), 153)
        for beat in range(16):
            x = px + 10 + 24 * beat
            alpha = 256 if beat % 4 == 0 else 128
            program_fill(canvas, x, y, 1, 17 if r < len(DRUMS) - 1 else 15, (0, 0, 0), alpha)
    for (r, q) in HITS:
        mark = "PatternAccentHit" if (r, q) in ACCENTS else "PatternNormalHit"
        blend(canvas, skin.alpha(mark), (px + 4 + 6 + 24 * q - 5, py + 31 + 17 * r + 2))
    blend(canvas, skin.alpha("PatternMouseOver"), (px + 10 + 24 * 10 - 5, py + 31 + 17 * 3 + 2))
    hx, hy, hw, hh = PATTERN_HINT
    src = composed["Alt" if state != "pressed" else ""]
    canvas.paste(src.crop((px + hx, py + hy, px + hx + hw, py + hy + hh)), (px + hx, py + hy))

    vals = {2020: (0, 49 * 12 - 578, 627, 40), 2021: (0, 1, 4, 0), 3020: (0, 91, 300, 0),
            3021: (0, 0, 16, 0), 3010: "Verse"}
    for i in range(4):
        vals[2100 + i] = (0, 256, 64, (200, 150, 230, 128)[i])
    for r in range(16):
        vals[6100 + r] = (0, 256, 64, 128 + 20 * (r % 5))
        vals[6200 + r] = (0, 256, 64, 128 - 30 * ((r % 3) - 1))
    checked = {2002, 6302, 3001}
    for section in (SONG_ARRANGER, PATTERN_EDITOR):
        place_controls(canvas, composed, section, state, checked, hs, vs, vals)
    rows = type(DRUM_LIST)(DRUM_LIST.name, DRUM_LIST.origin, DRUM_LIST.size,
                           [c for c in DRUM_LIST.controls if (c.id % 100) < len(DRUMS)])
    place_controls(canvas, composed, rows, state, checked, hs, vs, vals)
    return canvas


FILES = [("file", "(No sound)"), ("file", "808 kick.wav"), ("folder", "Acoustic", 0, True),
         ("file", "Brush snare.wav"), ("file", "Floor tom.ogg"), ("file", "Ride bell.wav"),
         ("folder", "Electronic", 0, True), ("folder", "909", 1, False), ("folder", "Tape", 1, True),
         ("file", "Warm kick.wav"), ("file", "Snap.wav"), ("folder", "Percussion", 0, False),
         ("folder", "Vocal chops", 0, False)]


def drum_screen(skin, state, with_sample=True):
    bg = skin.opaque("DrumScreenBackground")
    composed = {s: sheet(skin, bg, "DrumScreenButtons" + s, DRUM_SHEET_OFFSET)
                for s in ("", "Alt", "Over", "Pressed", "PressedAlt")}
    canvas = bg.copy()
    hs, vs = Scroll(skin, True), Scroll(skin, False)
    for i, row in enumerate(FILES):
        y = 31 + 17 * i
        if row[0] == "file":
            current = row[1] == "Warm kick.wav"
            hovered = row[1] == "Snap.wav"
            if current:
                program_fill(canvas, 8, y, 134, 15, (0, 0, 0), 51)
            elif hovered:
                program_fill(canvas, 8, y, 134, 15, (255, 255, 255), 256)
            else:
                program_fill(canvas, 8, y, 134, 15, (255, 255, 255), 153)
            program_text(canvas, 12, y + 1 - 1, row[1][:-4] if row[1][-4:] in (".wav", ".ogg") else row[1],
                         clip=(8, y, 134, 15))
        else:
            _, name, d, expanded = row
            program_fill(canvas, 8, y, 134, 15, (0, 0, 0), 153 if name != "Percussion" else 256)
            program_text(canvas, 8 + 13 * d + 17, y, name, (255, 255, 255), clip=(8, y, 134, 15))
            blend(canvas, skin.alpha("SoundsMinus" if expanded else "SoundsPlus"), (8 + 13 * d + 4, y + 3))
    ax = AUDIO_SETTINGS.origin[0]
    if not with_sample:
        program_fill(canvas, ax + 4, 20, 470, 32, (238, 231, 221))
        program_fill(canvas, ax + 4, 32, 601, 441, (238, 231, 221))
    else:
        for i, v in enumerate((0, 19845, 220, 4410)):
            y = 75 + 27 * i
            program_fill(canvas, ax + 240, y, 63, 15, (251, 249, 247))
            program_text(canvas, ax + 244, y + 1 - 1, "%i" % (v * 10 // 441))
        program_fill(canvas, ax + 345, 67, 257, 60, (245, 241, 235))
        labels = (["Cutoff", "Resonance", "Drive", "", ""], ["Delay time", "Feedback", "Mix", "", ""])
        for slot, x in ((0, 45), (1, 343)):
            for j, t in enumerate(labels[slot]):
                program_text(canvas, ax + x, 296 + 17 * j - 1, t)
        program_text(canvas, ax + 45, 381 - 1, "Mode")
    vals = {5040: "Up", 5041: "0", 5042: "7", 5043: "12", 5060: "Low-pass filter", 5061: "Delay",
            5300: "Two pole", 4010: (0, 10, 23, 2), 5050: (0, 512, 64, 256)}
    for kk in range(4):
        vals[5020 + kk] = (0, 1024, 1, (0, 450, 5, 100)[kk])
    for kk in range(3):
        vals[5100 + kk] = (0, 100, 10, (40, 70, 10)[kk])
        vals[5200 + kk] = (0, 100, 10, (25, 55, 35)[kk])
    checked = {5010, 5012}
    visible_ids = {4001, 4002, 4003, 4004, 4005, 4010, 5001, 5002, 5003, 5004, 5005, 5013, 5010, 5011, 5012,
                   5020, 5021, 5022, 5023, 5040, 5041, 5042, 5043, 5050, 5060, 5061, 5062, 5063,
                   5100, 5101, 5102, 5200, 5201, 5202, 5300}
    if not with_sample:
        visible_ids = {4001, 4002, 4003, 4004, 4005, 4010, 5003, 5004, 5005}
    for section in (SOUND_BROWSER, AUDIO_SETTINGS):
        part = type(section)(section.name, section.origin, section.size,
                             [c for c in section.controls if c.id in visible_ids])
        place_controls(canvas, composed, part, state, checked, hs, vs, vals)
    return canvas


def window(top, screen, strip):
    out = Image.new("RGB", (780, 538))
    out.paste(top, (0, 0))
    out.paste(screen.crop((0, 0, 780, 486)), (0, 39))
    out.paste(strip, (0, 525))
    return out


def sheet_overview(skin):
    """Every state sheet over its background, one under the other, for checking alignment."""
    bar = skin.opaque("ControlBarBackground")
    rows = [sheet(skin, bar, "ControlBarButtons" + s, CONTROL_BAR_SHEET_OFFSET)
            for s in ("", "Over", "Pressed", "Disabled")]
    for bg_name, prefix, off in (("SongScreenBackground", "SongScreenButtons", SONG_SHEET_OFFSET),
                                 ("DrumScreenBackground", "DrumScreenButtons", DRUM_SHEET_OFFSET)):
        bg = skin.opaque(bg_name)
        for s in ("", "Alt", "Over", "Pressed", "PressedAlt"):
            rows.append(sheet(skin, bg, prefix + s, off))
    w = max(r.width for r in rows)
    out = Image.new("RGB", (w, sum(r.height for r in rows)), (255, 255, 255))
    y = 0
    for r in rows:
        out.paste(r, (0, y))
        y += r.height
    return out


def small_parts(skin, folder):
    names = ["PatternNormalHit", "PatternAccentHit", "PatternMouseOver", "SongBlank", "SongPattern",
             "SongPatternMisfit", "SongL", "SongR", "TempoSign", "RepeatColour", "RepeatGrey", "SoundsPlus",
             "SoundsMinus", "ScrollUpNormal", "ScrollUpOver", "ScrollUpPressed", "ScrollThumbTop",
             "ScrollThumbMid", "ScrollNormal", "SongMarkerLine", "SongGridLine"]
    scale = 6
    cells = []
    for n in names:
        img = skin.alpha(n)
        for back in ((245, 241, 235), (38, 41, 46)):
            canvas = Image.new("RGB", img.size, back)
            k.blend_like_program(canvas, img, (0, 0))
            cells.append(canvas.resize((img.width * scale, img.height * scale), Image.Resampling.NEAREST))
    for cid in (106, 108, 109, 110, 112, 113, 114):
        with open(os.path.join(folder, "%d.cursor" % cid), "rb") as f:
            img, hx, hy = k.parse_cursor(f.read())
        canvas = Image.new("RGBA", img.size, (200, 196, 190, 255))
        canvas.alpha_composite(img)
        canvas = canvas.convert("RGB")
        canvas.putpixel((hx, hy), (255, 0, 255))
        cells.append(canvas.resize((img.width * 4, img.height * 4), Image.Resampling.NEAREST))
    w = 900
    x = y = rowh = 0
    placed = []
    for c in cells:
        if x + c.width > w:
            x, y, rowh = 0, y + rowh + 8, 0
        placed.append((c, x, y))
        x += c.width + 8
        rowh = max(rowh, c.height)
    out = Image.new("RGB", (w, y + rowh), (128, 128, 128))
    for c, x, y in placed:
        out.paste(c, (x, y))
    return out


def hints(skin):
    bg = skin.opaque("SongScreenBackground")
    ax, ay, aw, ah = ARRANGER_HINT
    strips = []
    for n in ("Control4", "Control5", "Control6", "Control7", "Control8", "Control9", "Control10", "Control11"):
        strip = bg.crop((ax, ay, ax + aw, ay + ah))
        blend(strip, skin.alpha(n), (0, -1))
        strips.append(strip)
    strip = bg.crop((ax, ay, ax + 200, ay + ah))
    blend(strip, skin.alpha("Control11"), (0, -1))
    strips.append(strip)
    out = Image.new("RGB", (aw, len(strips) * (ah + 4)), (38, 41, 46))
    for i, s in enumerate(strips):
        out.paste(s, (0, i * (ah + 4)))
    return out.resize((out.width * 2, out.height * 2), Image.Resampling.NEAREST)


def stretched(img, sx, sy, ew, eh):
    """PaintBackground of a section ew wider and eh taller: column sx and row sy repeat."""
    W, H = img.size
    ew = ew if sx >= 0 else 0
    eh = eh if sy >= 0 else 0
    out = Image.new("RGB", (W + ew, H + eh))
    cols = [x if x < sx or sx < 0 else (sx if x < sx + ew else x - ew) for x in range(W + ew)]
    rows = [y if y < sy or sy < 0 else (sy if y < sy + eh else y - eh) for y in range(H + eh)]
    src, dst = img.load(), out.load()
    for y, ry in enumerate(rows):
        for x, rx in enumerate(cols):
            dst[x, y] = src[rx, ry]
    return out


def large_window(skin, ew=120, eh=68):
    """The song screen in a window ew wider and eh taller than the minimum, laid out as the view
    does: backgrounds stretched, controls right of or below the stretch lines moved."""
    cw, ch = 780 + ew, 538 + eh
    out = Image.new("RGB", (cw, ch), (255, 255, 255))
    bar = skin.opaque("ControlBarBackground")
    out.paste(stretched(bar, 350, -1, ew, 0), (0, 0))
    song_bg = skin.opaque("SongScreenBackground")
    composed = {s: sheet(skin, song_bg, "SongScreenButtons" + s, SONG_SHEET_OFFSET)
                for s in ("", "Alt", "Over", "Pressed", "PressedAlt")}
    bar_sheet = sheet(skin, bar, "ControlBarButtons", CONTROL_BAR_SHEET_OFFSET)
    hs, vs = Scroll(skin, True), Scroll(skin, False)
    sections = [(SONG_ARRANGER, 200, -1, (0, 39)), (DRUM_LIST, -1, 100, (0, 184)),
                (PATTERN_EDITOR, 143, 100, (324, 184))]
    for section, sx, sy, (vx, vy) in sections:
        ox, oy = section.origin
        w, h = section.size
        part = song_bg.crop((ox, oy, ox + w, oy + h))
        e_w = ew if sx >= 0 else 0
        e_h = eh if sy >= 0 else 0
        big = stretched(part, sx, sy, e_w, e_h)
        for c in section.controls:
            x, y, cw_, ch_ = rect(c)
            dx = e_w if sx >= 0 and x >= sx else 0
            dy = e_h if sy >= 0 and y >= sy else 0
            if section is DRUM_LIST:
                dx = dy = 0
                if (c.id % 100) >= len(DRUMS):
                    continue
            if c.kind in ("button", "checkbox"):
                src = composed["" if c.kind == "button" or c.id in (2002, 3001) else "Alt"]
                big.paste(src.crop((x + ox, y + oy, x + ox + cw_, y + oy + ch_)), (x + dx, y + dy))
            elif c.kind == "hscroll":
                n = c.w + (e_w if c.id in (2020, 3020) else 0)
                hs.bar(big, x + dx, y + dy, n, 0, 256, 64, 100)
            elif c.kind == "vscroll":
                vs.bar(big, x + dx, y + dy, c.w + (e_h if c.id == 3021 else 0), 0, 4, 2, 1)
            elif c.kind == "option":
                hs.option(big, x + dx, y + dy, c.w, "Verse")
        if section is PATTERN_EDITOR:
            hx, hy, hw, hh = PATTERN_HINT
            big.paste(composed["Alt"].crop((ox + hx, oy + hy, ox + hx + hw, oy + hy + hh)), (hx, hy + e_h))
        if section is SONG_ARRANGER:
            hx, hy, hw, hh = ARRANGER_HINT
            big.paste(composed[""].crop((hx, hy, hx + hw, hy + hh)), (hx, hy))
        if section is DRUM_LIST:
            hx, hy, hw, hh = 9, 323, 250, 18
            big.paste(composed[""].crop((hx + ox, hy + oy, hx + ox + hw, hy + oy + hh)), (hx, hy + e_h))
        out.paste(big, (vx, vy))
    for c in CONTROL_BAR.controls:
        x, y, w, h = rect(c)
        dx = ew if x >= 350 else 0
        if c.kind == "button":
            out.paste(bar_sheet.crop((x, y, x + w, y + h)), (x + dx, y))
        elif c.kind == "hscroll":
            hs.bar(out, x, y, c.w, 0, 256, 64, 180)
    out.paste(skin.opaque("Copyright"), (cw - 780, ch - 13))
    return out


def main(argv):
    folder = argv[1] if len(argv) > 1 else DEFAULT_SKIN
    out = argv[2] if len(argv) > 2 else DEFAULT_OUT
    os.makedirs(out, exist_ok=True)
    skin = Skin(folder)
    strip = skin.opaque("Copyright")
    for state in ("normal", "over", "pressed"):
        top = control_bar(skin, state, playing=(state != "normal"))
        window(top, song_screen(skin, state), strip).save(os.path.join(out, "song-%s.png" % state))
        window(top, drum_screen(skin, state), strip).save(os.path.join(out, "sounds-%s.png" % state))
    # A fresh window: nothing to undo or redo yet, so those keys show their disabled look.
    fresh_bar = control_bar(skin, "normal", nothing_to_undo=True)
    window(fresh_bar, drum_screen(skin, "normal", with_sample=False), strip).save(
        os.path.join(out, "sounds-no-sample.png"))
    large_window(skin).save(os.path.join(out, "song-larger-window.png"))
    skin.opaque("Logo").save(os.path.join(out, "logo.png"))
    sheet_overview(skin).save(os.path.join(out, "sheets.png"))
    small_parts(skin, folder).save(os.path.join(out, "parts.png"))
    hints(skin).save(os.path.join(out, "hints.png"))
    print("previews in", os.path.normpath(out))


if __name__ == "__main__":
    main(sys.argv)
