#!/usr/bin/python3
"""Checks of the committed skin: the resources are what the program's loaders accept, the state
sheets line up with the control rectangles, the cursors are readable, and the files are exactly what
the generator writes today.

    /usr/bin/python3 -m unittest discover -s tools/skin -p 'test_*.py'"""

import io
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

import generate  # noqa: E402
import icon  # noqa: E402
import layout  # noqa: E402
import skinkit as k  # noqa: E402

SKIN = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "skin"))

# The program's image list: name, storage kind, width, height.
EXPECTED = [
    ("Logo", "opaque", 265, 145), ("Copyright", "opaque", 780, 13),
    ("ControlBarBackground", "opaque", 780, 39),
    ("ControlBarButtons", "alpha", 764, 23), ("ControlBarButtonsOver", "alpha", 764, 23),
    ("ControlBarButtonsPressed", "alpha", 764, 23), ("ControlBarButtonsDisabled", "alpha", 764, 23),
    ("StopButton", "alpha", 64, 23), ("StopButtonOver", "alpha", 64, 23), ("StopButtonPressed", "alpha", 64, 23),
    ("SongScreenBackground", "opaque", 780, 499),
    ("SongScreenButtons", "alpha", 772, 479), ("SongScreenButtonsAlt", "alpha", 772, 479),
    ("SongScreenButtonsOver", "alpha", 772, 472), ("SongScreenButtonsPressed", "alpha", 772, 472),
    ("SongScreenButtonsPressedAlt", "alpha", 772, 472),
    ("DrumScreenBackground", "opaque", 780, 491),
    *[("DrumScreenButtons" + s, "alpha", 770, 458) for s in ("", "Alt", "Over", "Pressed", "PressedAlt")],
    ("PatternNormalHit", "alpha", 11, 11), ("PatternAccentHit", "alpha", 11, 11),
    ("PatternMouseOver", "alpha", 11, 11),
    ("Control4", "alpha", 92, 19), ("Control5", "alpha", 105, 19), ("Control6", "alpha", 407, 19),
    ("Control7", "alpha", 350, 19), ("Control8", "alpha", 350, 19), ("Control9", "alpha", 187, 19),
    ("Control10", "alpha", 480, 19), ("Control11", "alpha", 310, 19),
    ("RepeatColour", "alpha", 48, 6), ("RepeatGrey", "alpha", 48, 6),
    ("SongBlank", "alpha", 49, 15), ("SongPattern", "alpha", 49, 15), ("SongPatternMisfit", "alpha", 49, 15),
    ("SongGridLine", "alpha", 1, 65), ("SongMarkerLine", "alpha", 3, 66), ("SongL", "alpha", 5, 6),
    ("SongR", "alpha", 6, 6), ("TempoSign", "alpha", 3, 6),
    ("SoundsPlus", "alpha", 9, 9), ("SoundsMinus", "alpha", 9, 9),
    ("ScrollUpNormal", "alpha", 15, 16), ("ScrollUpPressed", "alpha", 15, 16), ("ScrollUpOver", "alpha", 15, 16),
    ("ScrollThumbTop", "alpha", 15, 7), ("ScrollThumbMid", "alpha", 15, 7), ("ScrollNormal", "alpha", 15, 7),
]
CURSORS = {106: (12, 1), 108: (12, 1), 109: (12, 1), 110: (12, 1), 112: (16, 1), 113: (12, 1), 114: (12, 1)}


def read(name):
    with open(os.path.join(SKIN, name), "rb") as f:
        return f.read()


def luminance(c):
    return (299 * c[0] + 587 * c[1] + 114 * c[2]) // 1000


_generated = None


def generated():
    global _generated
    if _generated is None:
        _generated = generate.all_images()
    return _generated


class Containers(unittest.TestCase):
    def test_every_image_has_its_storage_kind_and_size(self):
        for name, kind, w, h in EXPECTED:
            with self.subTest(name=name):
                if kind == "opaque":
                    self.assertEqual(k.decode_bmp_c(read(name + ".bmp_c")).size, (w, h))
                    self.assertFalse(os.path.exists(os.path.join(SKIN, name + ".rgb_bmp_c")))
                else:
                    img = k.decode_alpha_pair(read(name + ".rgb_bmp_c"), read(name + ".a_bmp_c"))
                    self.assertEqual(img.size, (w, h))
                    self.assertFalse(os.path.exists(os.path.join(SKIN, name + ".bmp_c")))

    def test_bitmaps_have_the_layout_the_loader_reads(self):
        for name, kind, w, h in EXPECTED:
            planes = [(".bmp_c", 24)] if kind == "opaque" else [(".rgb_bmp_c", 24), (".a_bmp_c", 8)]
            for suffix, bits in planes:
                with self.subTest(file=name + suffix):
                    data = read(name + suffix)
                    length = struct.unpack_from("<I", data)[0]
                    bmp = zlib.decompress(data[4:])
                    self.assertEqual(len(bmp), length)
                    width, height, bit_count, compression, offset = k.parse_bmp(bmp)
                    self.assertEqual((width, height, bit_count, compression), (w, h, bits, 0))
                    self.assertEqual(struct.unpack_from("<I", bmp, 2)[0], len(bmp))
                    self.assertEqual(struct.unpack_from("<H", bmp, 26)[0], 1)
                    stride = (w * bits // 8 + 3) & ~3
                    self.assertEqual(offset, 54 + (1024 if bits == 8 else 0))
                    self.assertEqual(len(bmp), offset + stride * h)

    def test_no_stray_files_and_no_data_resources_of_others(self):
        names = set(os.listdir(SKIN))
        expected = {"SCROLL.rcdata", "GlobalPalette.cutepalette"}
        for name, kind, _, _ in EXPECTED:
            expected |= {name + ".bmp_c"} if kind == "opaque" else {name + ".rgb_bmp_c", name + ".a_bmp_c"}
        expected |= {"%d.cursor" % c for c in CURSORS}
        expected |= {"AppIcon256.raw", "AppIcon48.raw"}
        self.assertEqual(names - {"SCROLL.rcdata", "GlobalPalette.cutepalette"},
                         expected - {"SCROLL.rcdata", "GlobalPalette.cutepalette"})


class AlphaPlanes(unittest.TestCase):
    def test_program_blend_of_every_alpha_image_matches_the_drawn_image(self):
        """Un-compositing from white loses precision at low opacity; what counts is the blended
        result, which may differ by at most one level on any background."""
        for name, (kind, img) in generated().items():
            if kind != "alpha":
                continue
            with self.subTest(name=name):
                loaded = k.decode_alpha_pair(read(name + ".rgb_bmp_c"), read(name + ".a_bmp_c"))
                src, got = img.tobytes(), loaded.tobytes()
                worst = 0
                for i in range(0, len(src), 4):
                    a = src[i + 3]
                    self.assertEqual(got[i + 3], a)
                    if a == 0:
                        continue
                    for c in range(3):
                        for bg in (0, 255):
                            want = (a * src[i + c] + (256 - a) * bg) >> 8
                            have = (a * got[i + c] + (256 - a) * bg) >> 8
                            worst = max(worst, abs(want - have))
                self.assertLessEqual(worst, 1)

    def test_transparency_extremes(self):
        """t = 255 keeps opacity 0; t = 0 keeps the colour exactly."""
        from PIL import Image
        img = Image.new("RGBA", (3, 1))
        img.putdata([(10, 200, 30, 255), (90, 80, 70, 0), (255, 97, 30, 255)])
        rgb, a = k.alpha_planes(img)
        back = k.decode_alpha_pair(k.compress(rgb), k.compress(a))
        self.assertEqual(back.getpixel((0, 0)), (10, 200, 30, 255))
        self.assertEqual(back.getpixel((1, 0))[3], 0)
        self.assertEqual(back.getpixel((2, 0)), (255, 97, 30, 255))


def _screen_sheets():
    """(sheet images by state, sheet offset, sections, extra allowed rectangles) for each screen."""
    g = generated()
    song = {s: g["SongScreenButtons" + s][1] for s in generate.SHEETS}
    drum = {s: g["DrumScreenButtons" + s][1] for s in generate.SHEETS}
    dy = layout.DRUM_LIST.origin[1]
    px, py = layout.PATTERN_EDITOR.origin
    nx, ny, nw, nh = layout.NAME_CELL
    song_extra = [layout.ARRANGER_HINT, (nx, ny + dy, nw, 17 * 15 + nh),
                  (px + layout.PATTERN_HINT[0], py + layout.PATTERN_HINT[1]) + layout.PATTERN_HINT[2:],
                  (layout.DRUM_LIST_HINT[0], layout.DRUM_LIST_HINT[1] + dy) + layout.DRUM_LIST_HINT[2:]]
    return [
        (song, layout.SONG_SHEET_OFFSET, layout.SONG_SECTIONS, song_extra),
        (drum, layout.DRUM_SHEET_OFFSET, layout.DRUM_SECTIONS, []),
    ]


STATES = {"button": ("", "Over", "Pressed"), "checkbox": ("", "Alt", "Pressed", "PressedAlt")}


def alpha_box(img, x, y, w, h):
    """Bounding box (x0, y0, x1, y1) of the non-transparent pixels of img inside the rectangle."""
    box = img.getchannel("A").crop((x, y, x + w, y + h)).getbbox()
    return None if box is None else (box[0] + x, box[1] + y, box[2] + x, box[3] + y)


class SheetAlignment(unittest.TestCase):
    def test_each_face_fills_exactly_its_control_rectangle(self):
        """Looking 3 pixels around each button and toggle, ink starts and ends on the rectangle's
        edges: a face drawn one pixel off, or too small, fails."""
        for sheets, (ox, oy), sections, _ in _screen_sheets():
            for section in sections:
                for c in section.controls:
                    if c.kind not in STATES:
                        continue
                    x, y, w, h = layout.screen_rect(section, c)
                    for state in STATES[c.kind]:
                        with self.subTest(control=c.id, sheet=state):
                            box = alpha_box(sheets[state], x - ox - 3, y - oy - 3, w + 6, h + 6)
                            self.assertEqual(box, (x - ox, y - oy, x - ox + w, y - oy + h))

    def test_control_bar_faces_sit_on_their_buttons(self):
        g = generated()
        ox, oy = layout.CONTROL_BAR_SHEET_OFFSET
        for name in ("ControlBarButtons", "ControlBarButtonsOver", "ControlBarButtonsPressed"):
            for c in layout.CONTROL_BAR.controls:
                if c.kind == "button":
                    with self.subTest(sheet=name, control=c.id):
                        box = alpha_box(g[name][1], c.x - ox - 3, max(0, c.y - oy - 3), c.w + 6, c.h + 6)
                        self.assertEqual(box, (c.x - ox, c.y - oy, c.x - ox + c.w, c.y - oy + c.h))
        for name in ("StopButton", "StopButtonOver", "StopButtonPressed"):
            self.assertEqual(g[name][1].getchannel("A").getbbox(), (0, 0, 64, 23))

    def test_the_disabled_sheet_holds_exactly_the_keys_that_can_be_disabled(self):
        """Each key that can be out of use has its own face there, on its rectangle and unlike its
        other looks; nothing else is drawn, so no other key could be cut in a disabled look."""
        g = generated()
        ox, oy = layout.CONTROL_BAR_SHEET_OFFSET
        disabled = g["ControlBarButtonsDisabled"][1]
        keys = [c for c in layout.CONTROL_BAR.controls if c.id in layout.CONTROL_BAR_DISABLABLE]
        self.assertEqual({c.id for c in keys}, set(layout.CONTROL_BAR_DISABLABLE))
        rest = disabled.getchannel("A").copy()
        for c in keys:
            with self.subTest(control=c.id):
                box = alpha_box(disabled, c.x - ox - 3, max(0, c.y - oy - 3), c.w + 6, c.h + 6)
                self.assertEqual(box, (c.x - ox, c.y - oy, c.x - ox + c.w, c.y - oy + c.h))
                faces = {name: g[name][1].crop((c.x - ox, c.y - oy, c.x - ox + c.w, c.y - oy + c.h)).tobytes()
                         for name in ("ControlBarButtons", "ControlBarButtonsOver", "ControlBarButtonsPressed",
                                      "ControlBarButtonsDisabled")}
                self.assertEqual(len(set(faces.values())), len(faces))
            rest.paste(0, (c.x - ox, c.y - oy, c.x - ox + c.w, c.y - oy + c.h))
        self.assertIsNone(rest.getbbox())

    def test_control_bar_keys_cover_no_artwork_and_no_other_control(self):
        """A key hides what the background draws under it (the labels, the meter's well), and two
        controls on one place would fight for the mouse."""
        bar = generated()["ControlBarBackground"][1]
        rects = {c.id: layout.rect(c) for c in layout.CONTROL_BAR.controls}
        for c in layout.CONTROL_BAR.controls:
            x, y, w, h = rects[c.id]
            with self.subTest(control=c.id):
                self.assertLessEqual(x + w, layout.CONTROL_BAR.size[0])
                self.assertLessEqual(y + h, layout.CONTROL_BAR.size[1])
                for other, (x2, y2, w2, h2) in rects.items():
                    if other != c.id:
                        self.assertFalse(x < x2 + w2 and x2 < x + w and y < y2 + h2 and y2 < y + h, other)
                if c.kind == "button":
                    # Under a key the bar is its plain vertical gradient: every column alike.
                    plain = bar.crop((x, y, x + 1, y + h)).tobytes()
                    for i in range(x, x + w):
                        self.assertEqual(bar.crop((i, y, i + 1, y + h)).tobytes(), plain, "column %d" % i)

    def test_sheets_are_clear_outside_faces_and_hints(self):
        """Scrollbars and value controls take their backdrop from the sheets as well; nothing may
        be drawn there, nor anywhere else a control does not cut."""
        for sheets, (ox, oy), sections, extra in _screen_sheets():
            allowed = list(extra)
            for section in sections:
                allowed += [layout.screen_rect(section, c) for c in section.controls if c.kind in STATES]
            for state, img in sheets.items():
                alpha = img.getchannel("A").copy()
                for x, y, w, h in allowed:
                    alpha.paste(0, (x - ox, y - oy, x - ox + w, y - oy + h))
                with self.subTest(sheet=state):
                    self.assertIsNone(alpha.getbbox())

    def test_states_can_be_told_apart(self):
        for sheets, (ox, oy), sections, _ in _screen_sheets():
            for section in sections:
                for c in section.controls:
                    if c.kind not in STATES:
                        continue
                    x, y, w, h = layout.screen_rect(section, c)
                    crops = {s: sheets[s].crop((x - ox, y - oy, x - ox + w, y - oy + h)).tobytes()
                             for s in STATES[c.kind]}
                    with self.subTest(control=c.id):
                        self.assertEqual(len(set(crops.values())), len(crops))

    def test_hints_stay_inside_their_strips(self):
        g = generated()
        for name, (w, _) in generate.CONTROL_HINTS.items():
            img = g[name][1]
            with self.subTest(name=name):
                box = img.getchannel("A").getbbox()
                self.assertIsNotNone(box)
                # Row 0 is never shown, and only the first 407 columns fit the hint strip.
                self.assertGreaterEqual(box[1], 1)
                self.assertLessEqual(box[2], layout.ARRANGER_HINT[2])
        # The short form of Control11 is its first 200 columns: no glyph may be cut there.
        cut = g["Control11"][1].getchannel("A").crop((196, 0, 204, 19))
        self.assertIsNone(cut.getbbox())

    def test_lit_meter_and_clip_light_are_in_the_normal_sheet(self):
        g = generated()
        ox, oy = layout.CONTROL_BAR_SHEET_OFFSET
        mx, my, mw, mh = layout.METER
        lit = g["ControlBarButtons"][1].crop((mx - ox, my - oy, mx - ox + mw, my - oy + mh))
        self.assertEqual(lit.getchannel("A").getbbox(), (0, 0, mw, mh))
        clip = lit.crop((98, 0, 112, mh)).convert("RGB").getpixel((7, 3))
        self.assertGreater(clip[0], 200)
        self.assertLess(clip[1], 120)


class Legibility(unittest.TestCase):
    """The program draws black text on some of the artwork and white text on other parts."""

    def composed(self, background, sheet, offset):
        out = generated()[background][1].copy()
        k.blend_like_program(out, generated()[sheet][1], offset)
        return out

    def test_black_text_lands_on_light_artwork(self):
        song = generated()["SongScreenBackground"][1]
        drum = generated()["DrumScreenBackground"][1]
        normal = self.composed("SongScreenBackground", "SongScreenButtons", layout.SONG_SHEET_OFFSET)
        over = self.composed("SongScreenBackground", "SongScreenButtonsOver", layout.SONG_SHEET_OFFSET)
        pressed = self.composed("SongScreenBackground", "SongScreenButtonsPressed", layout.SONG_SHEET_OFFSET)
        dy = layout.DRUM_LIST.origin[1]
        ax = layout.AUDIO_SETTINGS.origin[0]
        places = [
            ("bar numbers", song, (200, 25)), ("tempo text", song, (200, 102)),
            ("drum name", normal, (40, dy + 38)), ("drum name hovered", over, (40, dy + 38)),
            ("drum name pressed", pressed, (40, dy + 38)),
            ("file list", drum, (70, 200)), ("effect labels", drum, (ax + 60, 300)),
            ("effect labels slot 2", drum, (ax + 360, 400)),
        ]
        for what, img, (x, y) in places:
            with self.subTest(place=what):
                self.assertGreaterEqual(luminance(img.getpixel((x, y))), 180)
        track = generated()["ScrollNormal"][1]
        for x in range(2, 14):
            self.assertGreaterEqual(luminance(track.getpixel((x, 3))), 180)

    def test_switched_off_blocks_hide_their_labels_whole(self):
        """The program paints RGB (245, 241, 235) over the trim, stretch and tuning blocks when they
        are off: each block's labels must lie wholly inside that rectangle, so none is cut in half,
        and the rest of the panel around it must not reach into it."""
        drum = generated()["DrumScreenBackground"][1]
        ax = layout.AUDIO_SETTINGS.origin[0]
        for name, (x, y, w, h) in (("trim", (47, 67, 256, 89)), ("stretch", (345, 67, 257, 60)),
                                    ("tuning", (47, 203, 224, 6))):
            with self.subTest(block=name):
                inside = drum.crop((ax + x, y, ax + x + w, y + h))
                self.assertGreater(len(inside.getcolors(1 << 16)), 1)  # the labels are there
                ring = [drum.getpixel((ax + i, j)) for i in range(x - 1, x + w + 1) for j in (y - 1, y + h)]
                ring += [drum.getpixel((ax + i, j)) for i in (x - 1, x + w) for j in range(y, y + h)]
                self.assertEqual(set(ring), {k.PAPER})

    def test_white_pattern_names_land_on_dark_cells(self):
        for name in ("SongPattern", "SongPatternMisfit"):
            img = generated()[name][1]
            for y in range(3, 12):
                with self.subTest(name=name, row=y):
                    self.assertLessEqual(luminance(img.getpixel((24, y))), 150)
                    self.assertEqual(img.getpixel((24, y))[3], 255)


class Cursors(unittest.TestCase):
    def test_cursor_files_parse_and_point_with_their_hot_spot(self):
        for cid, hot in CURSORS.items():
            with self.subTest(cursor=cid):
                img, hx, hy = k.parse_cursor(read("%d.cursor" % cid))
                self.assertEqual(img.size, (32, 32))
                self.assertEqual((hx, hy), hot)
                # The arrow's tip is the hot spot: opaque there, clear just above it.
                self.assertEqual(img.getpixel((hx, hy))[3], 255)
                self.assertEqual(img.getpixel((hx, hy - 1))[3], 0)

    def test_truncated_cursor_is_rejected(self):
        with self.assertRaises(ValueError):
            k.parse_cursor(read("106.cursor")[:-1])


class AppIcon(unittest.TestCase):
    """The desktop shows these files as they are: square PNGs of the sizes they are installed as,
    clear around the body so the icon sits on any panel colour."""

    def test_each_size_is_a_square_png_with_clear_corners_and_an_opaque_body(self):
        for size in (256, 48):
            with self.subTest(size=size):
                img = Image.open(io.BytesIO(read("AppIcon%d.raw" % size)))
                self.assertEqual(img.format, "PNG")
                self.assertEqual(img.size, (size, size))
                self.assertEqual(img.mode, "RGBA")
                alpha = img.getchannel("A")
                for corner in ((0, 0), (size - 1, 0), (0, size - 1), (size - 1, size - 1)):
                    self.assertEqual(alpha.getpixel(corner), 0, corner)
                self.assertEqual(alpha.getpixel((size // 2, size // 2)), 255)

    def test_the_lit_pads_show_the_accent_at_both_sizes(self):
        for size in (256, 48):
            with self.subTest(size=size):
                img = icon.app_icon(size)
                # The top-left pad is lit: its centre is close to the skin's orange.
                px, py, pw, ph = icon._box(32, 108, 72, 132, size)
                c = img.getpixel((px + pw // 2, py + ph // 2))
                self.assertLess(sum(abs(a - b) for a, b in zip(c[:3], (255, 110, 50))), 90, c)
                # An unlit pad beside it is graphite.
                px, py, pw, ph = icon._box(82, 108, 122, 132, size)
                self.assertLess(luminance(img.getpixel((px + pw // 2, py + ph // 2))), 110)


class Freshness(unittest.TestCase):
    def test_committed_files_are_what_the_generator_writes(self):
        """Regenerating gives the same bytes: nothing was edited by hand and the generator is
        deterministic."""
        with tempfile.TemporaryDirectory() as out:
            written = generate.write_all(out)
            for name in written:
                with self.subTest(file=name):
                    with open(os.path.join(out, name), "rb") as f:
                        self.assertEqual(f.read(), read(name))
            self.assertEqual(sorted(written), sorted(n for n in os.listdir(SKIN)
                                                     if n not in ("SCROLL.rcdata", "GlobalPalette.cutepalette")))


if __name__ == "__main__":
    unittest.main()
