#!/usr/bin/python3
"""Draws every skin image and cursor of brixPulse and writes them to resources/skin/ in the resource
form the program reads (see README.md). The output is the same, byte for byte, on every run; the
build never runs this, so run it after a change and commit what it writes.

    /usr/bin/python3 tools/skin/generate.py [output folder]"""

import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import faces  # noqa: E402
import icon  # noqa: E402
import skinkit as k  # noqa: E402
from faces import DISABLED, NORMAL, OVER, PRESSED  # noqa: E402
from layout import (  # noqa: E402
    ARRANGER_HINT, AUDIO_SETTINGS, CLIP_LIGHT, CONTROL_BAR, CONTROL_BAR_DISABLABLE,
    CONTROL_BAR_SHEET_OFFSET, CONTROL_BAR_SHEET_SIZE, DRUM_LIST, DRUM_LIST_HINT, DRUM_SCREEN_SIZE,
    DRUM_SHEET_OFFSET, DRUM_SHEET_SIZE, METER, NAME_CELL, PATTERN_EDITOR, PATTERN_HINT, SONG_ARRANGER,
    SONG_SCREEN_SIZE, SONG_SHEET_OFFSET, SONG_SHEET_SHORT, SONG_SHEET_TALL, SOUND_BROWSER, STOP_BUTTON)

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "..", "resources", "skin")

SHEETS = ("", "Alt", "Over", "Pressed", "PressedAlt")

# ---------------------------------------------------------------- hint wording

# Undo and redo work wherever the pointer is, so the strips with room to spare name their keys. The
# pattern editor's editing strip shows whenever the song screen is not in triplet mode, so there the
# keys are always in sight; the arranger's cell hint has no room for them.
UNDO_HINT_ITEMS = [("Ctrl+Z", "Undo"), ("Ctrl+Shift+Z", "Redo")]
ARRANGER_HINTS = {
    "": [("L", "Set left marker"), ("R", "Set right marker")] + UNDO_HINT_ITEMS,
    "Alt": [("L", "Place or remove pattern"), ("Ctrl+L", "New pattern"), ("R", "Edit pattern")],
    "Over": [("L", "Add or move node"), ("R", "Delete node")] + UNDO_HINT_ITEMS,
}
PATTERN_HINTS = {
    "Alt": [("L", "Toggle hit"), ("R", "Toggle accent")] + UNDO_HINT_ITEMS,
    "": [("L", "Make triplet"), ("Ctrl", "Tiny"), ("Shift", "Large"), ("Esc", "Cancel")],
}
# Ctrl+click on a mute switch solos the drum; the strip has room for that only with short words.
DRUM_LIST_HINT_ITEMS = [("L", "Edit sound"), ("D", "Reorder"), ("Ctrl+L", "Mute: solo")]
# The sound browser's keys and buttons, on the sounds screen's title band right of its title.
SOUNDS_HINT_ITEMS = [("L", "Load file"), ("R", "Listen / stop"), ("\u2191\u2193", "Highlight"), ("Enter", "Load")]
SOUNDS_HINT_X = 150  # from the audio settings' left edge
CONTROL_HINTS = {
    "Control4": (92, [("L", "Toggle start")]),
    "Control5": (105, [("L", "Toggle repeat")]),
    "Control6": (407, [("L", "Toggle repeat"), ("R", "Count up"), ("Ctrl+R", "Count down")]),
    "Control7": (350, [("L", "Delete bar"), ("Ctrl", "Keep deleting"), ("Esc", "Cancel")]),
    "Control8": (350, [("L", "Insert bar"), ("Ctrl", "Keep inserting"), ("Esc", "Cancel")]),
    "Control9": (187, [("D", "Select area"), ("Esc", "Cancel")]),
    # Only the first 407 pixels ever show (the hint strip is that wide), so everything sits there.
    "Control10": (480, [("L", "Paste inserting"), ("R", "Paste over"), ("Ctrl", "Keep"), ("Esc", "Cancel")]),
    # The program also shows this one cut to its first 200 pixels, so the second part starts past them.
    "Control11": (310, [("L", "Set tempo / time signature"), (204, ""), ("R", "Clear change")]),
}


# ---------------------------------------------------------------- shared background pieces


def panel(img, x, y, w, h):
    """A section's graphite body with its lit top edge."""
    k.fill(img, x, y, w, h, k.GRAPHITE)
    k.put(img, k.vgradient(w, 24, k.GRAPHITE_TOP, k.GRAPHITE), (x, y))
    k.fill(img, x, y, w, 1, k.RIDGE)


def title(img, x, y, text):
    """A section title with the accent tab before it; y is the baseline."""
    f = k.font(12, bold=True)
    cap = k.cap_top_offset(f)
    k.fill(img, x, y - cap, 2, cap, k.ACCENT)
    k.draw_text(img, x + 6, y, text, f, k.TITLE)


def small_label(img, x, cap_top, text, colour=k.LABEL_ON_DARK, align="left"):
    """Capitals 6 pixels high with their top on row cap_top."""
    f = k.font(8, bold=True, condensed=True)
    w = k.text_width(text, f)
    if align == "centre":
        x -= w // 2
    elif align == "right":
        x -= w
    k.draw_text(img, x, cap_top + k.cap_top_offset(f), text, f, colour)


def well(img, x, y, w, h, colour, frame=k.GROOVE):
    """A sunk area: the frame is the rectangle's outermost pixel ring."""
    k.fill(img, x, y, w, h, frame)
    k.fill(img, x + 1, y + 1, w - 2, h - 2, colour)
    k.fill(img, x + 1, y + 1, w - 2, 1, tuple(max(0, c - 26) for c in colour))
    k.fill(img, x, y + h, w, 1, k.RIDGE)


def wordmark(img, x, baseline, size=12, right=False):
    fb = k.font(size, bold=True)
    w1 = k.text_width("brix", fb)
    w2 = k.text_width("Pulse", fb)
    if right:
        x -= w1 + w2
    k.draw_text(img, x, baseline, "brix", fb, (178, 184, 194))
    k.draw_text(img, x + w1, baseline, "Pulse", fb, k.ACCENT)


# ---------------------------------------------------------------- control bar


def meter_segments(img, x, y, lit):
    """The level meter: 24 segments from green to amber, a gap, then the clip light."""
    mx, my, mw, mh = METER
    for s in range(24):
        t = s / 23
        if lit:
            if t < 0.6:
                c = (70, 214, 120)
            elif t < 0.85:
                c = (238, 206, 52)
            else:
                c = (255, 140, 40)
        else:
            c = (36, 56, 44) if t < 0.6 else ((60, 56, 34) if t < 0.85 else (64, 44, 30))
        k.fill(img, x + 4 * s, y, 3, mh, c)
    cx = CLIP_LIGHT[0] - mx
    if lit:
        k.shape(img, x + cx, y, CLIP_LIGHT[2], mh, 1, k.vgradient(CLIP_LIGHT[2], mh, (255, 120, 100), (235, 30, 30)))
    else:
        k.shape(img, x + cx, y, CLIP_LIGHT[2], mh, 1, (72, 30, 28))


def control_bar():
    w, h = CONTROL_BAR.size
    bg = k.new_layer(w, h)
    k.put(bg, k.vgradient(w, h, (58, 62, 69), (34, 37, 42)), (0, 0))
    k.fill(bg, 0, 0, w, 1, (84, 90, 99))
    k.fill(bg, 0, h - 1, w, 1, k.GROOVE)
    small_label(bg, 86, 5, "VOLUME")
    mx, my, mw, mh = METER
    k.shape(bg, mx - 3, my - 3, mw + 5, mh + 6, 2, (12, 13, 15))
    k.fill(bg, mx - 2, my + mh + 3, mw + 3, 1, (70, 75, 83))
    meter_segments(bg, mx, my, False)
    small_label(bg, mx, 8, "LEVEL")
    small_label(bg, CLIP_LIGHT[0] + CLIP_LIGHT[2], 8, "CLIP", align="right")

    ox, oy = CONTROL_BAR_SHEET_OFFSET
    sw, sh = CONTROL_BAR_SHEET_SIZE
    sheets = {}
    for state in (NORMAL, OVER, PRESSED, DISABLED):
        layer = k.new_layer(w, h)
        for c in CONTROL_BAR.controls:
            if c.kind == "button" and (state != DISABLED or c.id in CONTROL_BAR_DISABLABLE):
                faces.button(layer, c.x, c.y, c.w, c.h, c.label, state, c.icon)
        if state == NORMAL:
            meter_segments(layer, mx, my, True)
        sheets[state] = layer.crop((ox, oy, ox + sw, oy + sh))
    stops = {}
    s = STOP_BUTTON
    for state in (NORMAL, OVER, PRESSED):
        layer = k.new_layer(w, h)
        faces.button(layer, s.x, s.y, s.w, s.h, s.label, state, s.icon)
        stops[state] = layer.crop((ox, oy, ox + s.w, oy + s.h))
    return bg, sheets, stops


# ---------------------------------------------------------------- song screen


def draw_controls(sheets, section, checked_ids=()):
    """Faces of a section's buttons and toggles on the five sheet layers (screen coordinates)."""
    ox, oy = section.origin
    for c in section.controls:
        x, y = c.x + ox, c.y + oy
        if c.kind == "button":
            faces.button(sheets[""], x, y, c.w, c.h, c.label, NORMAL, c.icon)
            faces.button(sheets["Over"], x, y, c.w, c.h, c.label, OVER, c.icon)
            faces.button(sheets["Pressed"], x, y, c.w, c.h, c.label, PRESSED, c.icon)
        elif c.kind == "checkbox":
            faces.toggle(sheets["Alt"], x, y, c.w, c.h, c.label, False, False)
            faces.toggle(sheets[""], x, y, c.w, c.h, c.label, True, False)
            faces.toggle(sheets["PressedAlt"], x, y, c.w, c.h, c.label, False, True)
            faces.toggle(sheets["Pressed"], x, y, c.w, c.h, c.label, True, True)


def name_cell(layer, x, y, w, h, state):
    if state == NORMAL:
        k.shape(layer, x, y, w, h, 2, (112, 108, 102))
        k.shape(layer, x + 1, y + 1, w - 2, h - 2, 1, k.vgradient(w - 2, h - 2, (246, 243, 238), (226, 221, 213)))
    elif state == OVER:
        k.shape(layer, x, y, w, h, 2, k.COOL)
        k.shape(layer, x + 1, y + 1, w - 2, h - 2, 1, k.vgradient(w - 2, h - 2, (255, 255, 255), (238, 246, 249)))
    else:
        k.shape(layer, x, y, w, h, 2, k.COOL_DARK)
        k.shape(layer, x + 1, y + 1, w - 2, h - 2, 1, k.vgradient(w - 2, h - 2, (178, 220, 232), (204, 234, 242)))


def song_screen():
    W, H = SONG_SCREEN_SIZE
    bg = k.new_layer(W, H, k.GRAPHITE)

    # Song arranger, the top 145 rows.
    panel(bg, 0, 0, W, 145)
    title(bg, 8, 17, "Song")
    small_label(bg, 10, 22, "LEVEL")
    small_label(bg, 122, 99, "TEMPO", align="right")
    small_label(bg, 537, 10, "TOOLS", align="right")
    well(bg, 125, 19, 631, 88, (206, 201, 193))
    k.fill(bg, 126, 20, 629, 1, (186, 181, 173))
    k.fill(bg, 126, 21, 629, 10, (221, 216, 208))
    k.fill(bg, 126, 97, 629, 9, (221, 216, 208))
    k.fill(bg, 126, 96, 629, 1, (196, 191, 183))
    # The bar runs on past the hint strip's width: in a wider window it stretches, and the strips
    # the program lays over its left part must not carry its rounded end into the middle.
    faces.hint_bar(bg, ARRANGER_HINT[0], ARRANGER_HINT[1], ARRANGER_HINT[2] + 6)
    wordmark(bg, 772, 140, right=True)
    k.fill(bg, 0, 144, W, 1, k.GROOVE)

    # Drum list and pattern editor, from row 145.
    panel(bg, 0, 145, 324, 341)
    panel(bg, 324, 145, 456, 341)
    k.fill(bg, 323, 145, 1, 341, k.GROOVE)
    k.fill(bg, 324, 145, 1, 341, k.RIDGE)
    dy = DRUM_LIST.origin[1]
    title(bg, 8, dy + 15, "Drums")
    small_label(bg, 12, dy + 21, "SOUND")
    small_label(bg, 110, dy + 21, "MUTE", align="centre")
    small_label(bg, 168, dy + 21, "LEVEL", align="centre")
    small_label(bg, 268, dy + 21, "PAN", align="centre")
    well(bg, 3, dy + 29, 318, 290, (30, 32, 36))
    hx, hy, hw, hh = DRUM_LIST_HINT
    faces.hint_bar(bg, hx, hy + dy, hw)

    px, py = PATTERN_EDITOR.origin
    title(bg, px + 6, py + 17, "Pattern")
    gx, gy, gw, gh = (3, 30, 429, 272)
    well(bg, px + gx, py + gy, gw, gh, k.GRID_WELL)
    small_label(bg, px + 341, py + 307, "BEATS", align="right")
    hx, hy, hw, hh = PATTERN_HINT
    faces.hint_bar(bg, px + hx, py + hy, hw + 8)
    k.fill(bg, 0, 486, W, 1, k.GROOVE)

    sheets = {s: k.new_layer(W, H) for s in SHEETS}
    for section in (SONG_ARRANGER, DRUM_LIST, PATTERN_EDITOR):
        draw_controls(sheets, section)
    nx, ny, nw, nh = NAME_CELL
    for state, sheet in ((NORMAL, ""), (OVER, "Over"), (PRESSED, "Pressed")):
        for r in range(16):
            name_cell(sheets[sheet], nx, ny + dy + 17 * r, nw, nh, state)
    ax, ay, aw, ah = ARRANGER_HINT
    # The strips have rounded ends: the words stop 4 pixels before the end of what the program cuts.
    for sheet, items in ARRANGER_HINTS.items():
        end = faces.hint(sheets[sheet], ax, ay, items)
        assert end <= ax + aw - 4, (sheet, end)
    for sheet, items in PATTERN_HINTS.items():
        end = faces.hint(sheets[sheet], px + PATTERN_HINT[0], py + PATTERN_HINT[1], items)
        assert end <= px + PATTERN_HINT[0] + PATTERN_HINT[2] - 4, (sheet, end)
    end = faces.hint(sheets[""], DRUM_LIST_HINT[0], DRUM_LIST_HINT[1] + dy, DRUM_LIST_HINT_ITEMS)
    assert end <= DRUM_LIST_HINT[0] + DRUM_LIST_HINT[2] - 4, ("drum list", end)

    ox, oy = SONG_SHEET_OFFSET
    out = {}
    for s in SHEETS:
        w, h = SONG_SHEET_TALL if s in ("", "Alt") else SONG_SHEET_SHORT
        out[s] = sheets[s].crop((ox, oy, ox + w, oy + h))
    return bg, out


# ---------------------------------------------------------------- sounds screen


def group(img, x, y, w, h, legend_gap=None):
    """A thin rounded frame around a group of settings, open where its heading toggle sits."""
    c = (206, 199, 189)
    k.outline(img, x, y, w, h, 4, c)
    if legend_gap:
        g0, g1 = legend_gap
        k.fill(img, g0, y, g1 - g0, 1, k.PAPER)


def drum_screen():
    W, H = DRUM_SCREEN_SIZE
    bg = k.new_layer(W, H, k.GRAPHITE)

    # Sound browser.
    panel(bg, 0, 0, 167, H)
    title(bg, 8, 14, "Sounds")
    small_label(bg, 9, 21, "AVAILABLE FILES")
    well(bg, 7, 30, 154, 409, k.WELL)
    folder = k.new_layer(12, 10)
    faces.draw_icon(folder, "open", 0, 0, 12, 10, NORMAL, (150, 157, 168))
    k.put(bg, folder, (9, 458))
    k.fill(bg, 166, 0, 1, H, k.GROOVE)

    # Audio settings: a paper panel under a graphite title band.
    ax = AUDIO_SETTINGS.origin[0]
    panel(bg, ax, 0, W - ax, 18)
    k.fill(bg, ax, 0, W - ax, 1, k.RIDGE)
    title(bg, ax + 8, 14, "Audio processing")
    # The band is the hint strip of the sound browser: the list's mouse buttons and keys are said
    # here, where a drum without a sample leaves them readable under the panel's veil.
    end = faces.hint(bg, ax + SOUNDS_HINT_X, -1, SOUNDS_HINT_ITEMS)
    assert end <= W - 8, end
    k.fill(bg, ax, 17, W - ax, 1, k.GROOVE)
    k.fill(bg, ax, 18, W - ax, H - 18, k.PAPER)
    k.put(bg, k.vgradient(W - ax, 3, (214, 209, 201), k.PAPER), (ax, 18))
    k.fill(bg, ax, 0, 1, H, k.GROOVE)

    def lab(x, y, text, align="left"):
        small_label(bg, ax + x, y, text, k.LABEL_ON_PAPER, align)

    lab(60, 23, "ORIGINAL", "right")
    lab(520, 23, "PRESET", "right")

    group(bg, ax + 12, 58, 296, 122, (ax + 18, ax + 136))
    for i, text in enumerate(("SKIP", "LENGTH", "ATTACK (FADE IN)", "DECAY (FADE OUT)")):
        lab(47, 67 + 27 * i, text)
    lab(271, 67, "MILLISECONDS", "centre")

    group(bg, ax + 310, 58, 295, 122, (ax + 316, ax + 425))
    for i, text in enumerate(("TOTAL LENGTH", "SKIP", "OUTPUT LENGTH")):
        lab(345, 67 + 27 * i, text)
    lab(570, 67, "BEATS", "centre")

    group(bg, ax + 12, 194, 296, 44, (ax + 18, ax + 81))
    for x, text in ((47, "RESAMPLE"), (120, "OCTAVES"), (183, "SEMI"), (246, "FINE")):
        lab(x, 203, text)

    fb = k.font(9, bold=True, condensed=True)
    # The frames stay inside the veil the program lays over the panel when the drum has no sample.
    for slot, x0, gw in ((0, 12, 296), (1, 310, 295)):
        group(bg, ax + x0, 258, gw, 180)
        legend = "EFFECT %d" % (slot + 1)
        lw = k.text_width(legend, fb)
        k.fill(bg, ax + x0 + 8, 258, lw + 8, 1, k.PAPER)
        k.draw_text(bg, ax + x0 + 12, 255 + k.cap_top_offset(fb), legend, fb, (70, 66, 60))
        lab(x0 + 35, 268, "DISABLE / EFFECT TYPE")
    # Round letters overshoot the baseline by one faint row, which would stick out below the
    # rectangles the program paints over switched-off stretch and tuning blocks; cut it there.
    k.fill(bg, ax + 345, 127, 257, 1, k.PAPER)
    k.fill(bg, ax + 47, 209, 224, 1, k.PAPER)
    lab(43, 446, "ACCENT LEVEL")
    lab(565, 449, "PROCESSED", "right")

    sheets = {s: k.new_layer(W, H) for s in SHEETS}
    for section in (SOUND_BROWSER, AUDIO_SETTINGS):
        draw_controls(sheets, section)
    ox, oy = DRUM_SHEET_OFFSET
    sw, sh = DRUM_SHEET_SIZE
    return bg, {s: sheets[s].crop((ox, oy, ox + sw, oy + sh)) for s in SHEETS}


# ---------------------------------------------------------------- small images


def control_hints():
    """The arranger's extra hint images, drawn at (0, -1) over the empty hint bar, so their first row
    never shows."""
    out = {}
    for name, (w, items) in CONTROL_HINTS.items():
        layer = k.new_layer(w, 19)
        end = faces.hint(layer, 0, 1, items)
        assert end <= ARRANGER_HINT[2] - 4, (name, end)
        if name == "Control11":
            first = faces.hint(k.new_layer(w, 19), 0, 1, items[:1])
            assert first <= 198, first
        out[name] = layer
    return out


def hit_marks():
    normal = k.new_layer(11, 11)
    k.paint_mask(normal, k.ellipse_mask(11, 11, inset=1.0), (22, 26, 32))
    k.paint_mask(normal, k.ellipse_mask(11, 11, inset=2.0), (58, 72, 88))
    k.paint_mask(normal, k.ellipse_mask(11, 11, inset=3.6), (84, 104, 126))
    accent = k.new_layer(11, 11)
    k.paint_mask(accent, k.ellipse_mask(11, 11), k.ACCENT_DARK)
    k.paint_mask(accent, k.ellipse_mask(11, 11, inset=1.0), k.ACCENT)
    k.paint_mask(accent, k.ellipse_mask(11, 11, inset=3.2), (255, 176, 120))
    over = k.new_layer(11, 11)
    ring = k.subtract_mask(k.ellipse_mask(11, 11), k.ellipse_mask(11, 11, inset=1.8))
    k.paint_mask(over, ring, k.COOL_DARK)
    halo = k.subtract_mask(k.ellipse_mask(11, 11, inset=1.8), k.ellipse_mask(11, 11, inset=2.8))
    k.paint_mask(over, halo, (255, 255, 255), opacity=170)
    return {"PatternNormalHit": normal, "PatternAccentHit": accent, "PatternMouseOver": over}


def song_cells():
    blank = k.new_layer(49, 15)
    k.fill(blank, 1, 0, 48, 15, (240, 237, 232))
    k.fill(blank, 1, 14, 48, 1, (222, 217, 209))
    k.fill(blank, 1, 0, 48, 1, (250, 248, 245))

    def block(top, bottom, rim):
        img = k.new_layer(49, 15)
        k.shape(img, 1, 0, 48, 15, 2, rim)
        k.shape(img, 2, 1, 46, 13, 1, k.vgradient(46, 13, top, bottom))
        k.fill(img, 3, 1, 44, 1, tuple(min(255, c + 40) for c in top), 150)
        return img

    pattern = block((52, 140, 178), (30, 102, 136), (18, 64, 88))
    misfit = block((226, 104, 44), (186, 70, 24), (120, 40, 10))
    # Diagonal stripes tell a misfit pattern apart without relying on its colour alone.
    px = misfit.load()
    for y in range(2, 13):
        for x in range(3, 47):
            if (x + y) % 6 == 0:
                r, g, b, a = px[x, y]
                px[x, y] = (min(255, r + 22), min(255, g + 18), min(255, b + 12), a)
    grid = k.new_layer(1, 65)
    k.fill(grid, 0, 0, 1, 65, (74, 70, 64), 190)
    marker = k.new_layer(3, 66)
    k.fill(marker, 1, 0, 1, 66, k.ACCENT)
    k.fill(marker, 0, 0, 1, 66, k.ACCENT, 80)
    k.fill(marker, 2, 0, 1, 66, k.ACCENT, 80)
    col = {"X": k.ACCENT, "d": k.ACCENT_DARK}
    left = k.from_art(["..ddd", "..XXd", "..XXd", "..Xd.", "..X..", "..X.."], col)
    right = k.from_art(["ddd...", "dXX...", "dXX...", ".dX...", "..X...", "..X..."], col)
    tempo = k.from_art(["XXX", "XXd", "Xd.", "X..", "X..", "X.."],
                       {"X": (40, 44, 50), "d": (40, 44, 50, 120)})
    return {"SongBlank": blank, "SongPattern": pattern, "SongPatternMisfit": misfit,
            "SongGridLine": grid, "SongMarkerLine": marker, "SongL": left, "SongR": right,
            "TempoSign": tempo}


START_MARK = ["XX....", "XX.XX.", "XX....", "XX....", "XX.XX.", "XX...."]
COUNT_MARK = ["..X....X", ".XX....X", "XXXXXXXX", "XXXXXXXX", ".XX....X", "..X....X"]
LEVEL_COLOURS = [(21, 26, 103), (40, 103, 21), (103, 34, 21)]


def repeat_marks():
    out = {}
    for name, colours in (("RepeatColour", LEVEL_COLOURS), ("RepeatGrey", [(128, 126, 122)] * 3)):
        img = k.new_layer(48, 6)
        for level in range(3):
            k.put(img, k.from_art(START_MARK, {"X": colours[level]}), (6 * level, 0))
            k.put(img, k.from_art(COUNT_MARK, {"X": colours[level]}), (40 - 8 * level, 0))
        out[name] = img
    return out


def folder_marks():
    out = {}
    for name, minus in (("SoundsPlus", False), ("SoundsMinus", True)):
        img = k.new_layer(9, 9)
        k.outline(img, 0, 0, 9, 9, 2, (230, 232, 236), opacity=220)
        k.fill(img, 2, 4, 5, 1, (255, 255, 255))
        if not minus:
            k.fill(img, 4, 2, 1, 5, (255, 255, 255))
        out[name] = img
    return out


def scroll_images():
    """The scrollbar skin, drawn for a vertical bar (15 across, arrows pointing up); horizontal bars
    and value controls turn them, so light falls from the left here and from the top there."""
    out = {}
    arrow_states = {
        "ScrollUpNormal": ((92, 98, 108), (60, 64, 72), (214, 218, 224), 0, k.GROOVE),
        "ScrollUpOver": ((104, 111, 122), (70, 75, 84), k.COOL_LIGHT, 0, k.COOL_DARK),
        "ScrollUpPressed": ((34, 37, 42), (50, 54, 60), k.COOL, 1, k.GROOVE),
    }
    for name, (light, dark, glyph, shift, rim) in arrow_states.items():
        img = k.new_layer(15, 16)
        k.shape(img, 0, 0, 15, 16, 3, rim)
        k.shape(img, 1, 1, 13, 14, 2, k.hgradient(13, 14, light, dark))
        chevron = k.polygon_mask(15, 16, [(3.5, 10), (7.5, 5.5), (11.5, 10), (10, 11.3), (7.5, 8.6), (5, 11.3)])
        k.paint_mask(img, chevron, glyph, (shift, 0))
        out[name] = img
    track = k.new_layer(15, 7)
    k.fill(track, 0, 0, 1, 7, (96, 92, 86))
    k.fill(track, 1, 0, 1, 7, (196, 191, 183))
    k.fill(track, 2, 0, 12, 7, (234, 230, 223))
    k.fill(track, 2, 0, 1, 7, (214, 209, 201))
    k.fill(track, 14, 0, 1, 7, (96, 92, 86))
    out["ScrollNormal"] = track
    thumb_face = k.hgradient(13, 18, (98, 104, 114), (54, 58, 66))
    top = k.new_layer(15, 7)
    big = k.new_layer(15, 20)
    k.shape(big, 0, 0, 15, 20, 3, k.GROOVE)
    k.shape(big, 1, 1, 13, 18, 2, thumb_face)
    k.put(top, big.crop((0, 0, 15, 7)))
    k.fill(top, 3, 6, 9, 1, k.ACCENT)
    out["ScrollThumbTop"] = top
    mid = k.new_layer(15, 7)
    k.put(mid, big.crop((0, 7, 15, 14)))
    out["ScrollThumbMid"] = mid
    return out


# ---------------------------------------------------------------- logo, strip, cursors


def logo():
    w, h = 265, 145
    img = k.new_layer(w, h)
    k.put(img, k.vgradient(w, h, (52, 56, 63), (24, 26, 30)), (0, 0))
    k.fill(img, 0, 0, w, 1, (90, 96, 106))
    # A 16-step row with the pulse of a four-on-the-floor groove lit in the accent colour.
    for s in range(16):
        x = 21 + 14 * s
        on = s % 4 == 0 or s in (6, 10, 14)
        c = k.ACCENT if s % 4 == 0 else ((255, 170, 120) if on else (64, 69, 78))
        k.shape(img, x, 92, 11, 11, 2, c)
        if on:
            k.shape(img, x - 1, 91, 13, 13, 3, k.ACCENT, opacity=60)
    fb = k.font(36, bold=True)
    w1 = k.text_width("brix", fb)
    w2 = k.text_width("Pulse", fb)
    x0 = (w - w1 - w2) // 2
    k.draw_text(img, x0, 68, "brix", fb, (226, 230, 236))
    k.draw_text(img, x0 + w1, 68, "Pulse", fb, k.ACCENT)
    small_label(img, w // 2, 30, "D R U M   M A C H I N E", (150, 157, 168), align="centre")
    f = k.font(10, condensed=True)
    t = "rhythm sequencer  \u00b7  version 2"
    k.draw_text(img, (w - k.text_width(t, f)) // 2, 128, t, f, (150, 157, 168))
    k.fill(img, 0, h - 1, w, 1, (14, 15, 17))
    return img


def copyright_strip():
    img = k.new_layer(780, 13, (30, 32, 36))
    k.fill(img, 0, 0, 780, 1, k.GROOVE)
    f = k.font(9, condensed=True)
    t = "brixPulse 2  \u00b7  drum machine and rhythm sequencer"
    k.draw_text(img, 772 - k.text_width(t, f), 10, t, f, (120, 127, 138))
    return img


ARROW = [
    "K...........",
    "KK..........",
    "KWK.........",
    "KWWK........",
    "KWWWK.......",
    "KWWWWK......",
    "KWWWWWK.....",
    "KWWWWWWK....",
    "KWWWWWWWK...",
    "KWWWWWWWWK..",
    "KWWWWWWWWWK.",
    "KWWWWWWKKKKK",
    "KWWWKWWK....",
    "KWWKKWWK....",
    "KWK..KWWK...",
    "KK...KWWK...",
    "K.....KWWK..",
    "......KWWK..",
    ".......KK...",
]

SIGNS = {
    # boxed plus
    106: ["KKKKKKKKKKK",
          "KWWWWWWWWWK",
          "KWWWWAWWWWK",
          "KWWWWAWWWWK",
          "KWWWWAWWWWK",
          "KWAAAAAAAWK",
          "KWWWWAWWWWK",
          "KWWWWAWWWWK",
          "KWWWWAWWWWK",
          "KWWWWWWWWWK",
          "KKKKKKKKKKK"],
    # boxed minus
    108: ["KKKKKKKKKKK",
          "KWWWWWWWWWK",
          "KWWWWWWWWWK",
          "KWWWWWWWWWK",
          "KWWWWWWWWWK",
          "KWAAAAAAAWK",
          "KWWWWWWWWWK",
          "KWWWWWWWWWK",
          "KWWWWWWWWWK",
          "KWWWWWWWWWK",
          "KKKKKKKKKKK"],
    # horizontal double arrow with a bar: moves a selection marker
    110: [".....X.....",
          "..X..X..X..",
          ".XX..X..XX.",
          "XXXXXXXXXXX",
          "XXXXXXXXXXX",
          ".XX..X..XX.",
          "..X..X..X..",
          ".....X....."],
    # dotted cross: adds an envelope node
    112: [".....X.....",
          "...........",
          ".....X.....",
          "...........",
          ".....X.....",
          "X.X.XXX.X.X",
          ".....X.....",
          "...........",
          ".....X.....",
          "...........",
          ".....X....."],
    # four-way arrow: moves an envelope node
    113: [".....X.....",
          "....XXX....",
          "...XXXXX...",
          ".X...X...X.",
          "XX...X...XX",
          "XXXXXXXXXXX",
          "XX...X...XX",
          ".X...X...X.",
          "...XXXXX...",
          "....XXX....",
          ".....X....."],
    # horizontal double arrow: inserts a bar
    114: ["..X.....X..",
          ".XX.....XX.",
          "XXXXXXXXXXX",
          "XXXXXXXXXXX",
          ".XX.....XX.",
          "..X.....X.."],
}


def crossed_circle():
    img = k.new_layer(13, 13)
    k.paint_mask(img, k.ellipse_mask(13, 13), (255, 255, 255))
    ring = k.subtract_mask(k.ellipse_mask(13, 13, inset=1.0), k.ellipse_mask(13, 13, inset=3.0))
    k.paint_mask(img, ring, (214, 36, 28))
    bar = k.multiply_mask(k.polygon_mask(13, 13, [(3, 4.4), (4.4, 3), (10, 8.6), (8.6, 10)]),
                          k.ellipse_mask(13, 13, inset=2.0))
    k.paint_mask(img, bar, (214, 36, 28))
    return img


def with_halo(ink):
    """Dark ink with a one-pixel white outline, so a sign reads on light and dark ground alike."""
    from PIL import ImageFilter
    w, h = ink.size
    alpha = Image.new("L", (w + 2, h + 2), 0)
    alpha.paste(ink.getchannel("A"), (1, 1))
    out = Image.new("RGBA", (w + 2, h + 2), (255, 255, 255, 0))
    out.putalpha(alpha.filter(ImageFilter.MaxFilter(3)))
    k.put(out, ink, (1, 1))
    return out


def cursors():
    """The seven cursors: the arrow with its tip on the hot spot, the sign to its lower left."""
    outline, white = (16, 16, 18), (255, 255, 255)
    sign_ink = {106: (30, 140, 60), 108: (200, 40, 30)}
    out = {}
    for cid in (106, 108, 109, 110, 112, 113, 114):
        hot = (16, 1) if cid == 112 else (12, 1)
        img = k.new_layer(32, 32)
        if cid == 109:
            sign = crossed_circle()
        elif cid in (106, 108):
            sign = k.from_art(SIGNS[cid], {"K": outline, "W": white, "A": sign_ink[cid]})
        else:
            sign = with_halo(k.from_art(SIGNS[cid], {"X": outline}))
        k.put(img, sign, (max(0, hot[0] - sign.width), 14 + (13 - sign.height) // 2))
        arrow = k.from_art(ARROW, {"K": outline, "W": white})
        shadow = Image.new("RGBA", arrow.size, (0, 0, 0, 0))
        shadow.putalpha(arrow.getchannel("A").point(lambda v: v * 60 // 255))
        k.put(img, shadow, (hot[0] + 1, hot[1] + 1))
        k.put(img, arrow, hot)
        out[cid] = (img, hot)
    return out


# ---------------------------------------------------------------- output


def all_images():
    """name -> (kind, image) for every image; kind is "opaque" or "alpha"."""
    images = {}

    def opaque(name, img):
        images[name] = ("opaque", img.convert("RGB"))

    def alpha(name, img):
        images[name] = ("alpha", img)

    bar, bar_sheets, stops = control_bar()
    opaque("ControlBarBackground", bar)
    alpha("ControlBarButtons", bar_sheets[NORMAL])
    alpha("ControlBarButtonsOver", bar_sheets[OVER])
    alpha("ControlBarButtonsPressed", bar_sheets[PRESSED])
    alpha("ControlBarButtonsDisabled", bar_sheets[DISABLED])
    alpha("StopButton", stops[NORMAL])
    alpha("StopButtonOver", stops[OVER])
    alpha("StopButtonPressed", stops[PRESSED])

    song_bg, song_sheets = song_screen()
    opaque("SongScreenBackground", song_bg)
    for s in SHEETS:
        alpha("SongScreenButtons" + s, song_sheets[s])
    drum_bg, drum_sheets = drum_screen()
    opaque("DrumScreenBackground", drum_bg)
    for s in SHEETS:
        alpha("DrumScreenButtons" + s, drum_sheets[s])

    for name, img in control_hints().items():
        alpha(name, img)
    for group_images in (hit_marks(), song_cells(), repeat_marks(), folder_marks(), scroll_images()):
        for name, img in group_images.items():
            alpha(name, img)
    opaque("Logo", logo())
    opaque("Copyright", copyright_strip())
    return images


def write_all(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    written = []

    def write(name, data):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        written.append(name)

    for name, (kind, img) in sorted(all_images().items()):
        if kind == "opaque":
            write(name + ".bmp_c", k.compress(k.bmp24(img)))
        else:
            rgb, a = k.alpha_planes(img)
            write(name + ".rgb_bmp_c", k.compress(rgb))
            write(name + ".a_bmp_c", k.compress(a))
    for cid, (img, hot) in sorted(cursors().items()):
        write("%d.cursor" % cid, k.cursor_file(img, *hot))
    # The application icon is a PNG as it is; the build also installs these files for the desktop.
    for name, img in sorted(icon.all_icons().items()):
        write(name + ".raw", icon.png(img))
    return written


def main(argv):
    out_dir = argv[1] if len(argv) > 1 else DEFAULT_OUT
    written = write_all(out_dir)
    print("wrote %d files to %s" % (len(written), os.path.normpath(out_dir)))


if __name__ == "__main__":
    main(sys.argv)
