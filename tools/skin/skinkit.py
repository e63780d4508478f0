"""Drawing helpers, the palette of the skin and the resource encoders shared by the generator, the
preview and the tests.

Every drawing helper works on Pillow RGBA images with straight (not premultiplied) alpha and
composites with Image.alpha_composite, so a shape drawn on a transparent state sheet keeps its own
colour at its soft edges instead of picking up the black of the empty pixels around it."""

import struct
import zlib

from PIL import Image, ImageChops, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"

# One warm accent (the same orange the program uses for level envelopes and the play cursor), one
# cool highlight for hover and pressed feedback, graphite for the body and warm paper for the wells
# in which the program draws black text.
GRAPHITE = (38, 41, 46)
GRAPHITE_TOP = (47, 51, 57)
GRAPHITE_DEEP = (26, 28, 32)
GROOVE = (16, 17, 20)
RIDGE = (62, 67, 75)
TITLE = (236, 238, 241)
LABEL_ON_DARK = (150, 157, 168)
LABEL_ON_PAPER = (96, 92, 86)
PAPER = (245, 241, 235)  # the audio panel; equals the program's "switched off" veil colour
WELL = (230, 226, 219)  # lists and the timeline
WELL_EDGE = (150, 145, 137)
GRID_WELL = (180, 175, 167)  # pattern grid: the program lays 60% white rows over it
ACCENT = (255, 97, 30)
ACCENT_DARK = (178, 58, 12)
COOL = (52, 190, 222)
COOL_LIGHT = (150, 226, 244)
COOL_DARK = (20, 118, 150)
INK = (24, 25, 28)
WHITE = (255, 255, 255)
HINT_BAR = (22, 24, 27)
HINT_TEXT = (206, 211, 218)

_font_cache = {}


def font(size, bold=False, condensed=False):
    """DejaVu at a pixel size, hinted (Pillow's FreeType default) with the basic layout engine."""
    name = "DejaVuSans"
    if condensed:
        name += "Condensed"
    if bold:
        name += "-Bold"
    key = (name, size)
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(FONT_DIR + name + ".ttf", size,
                                              layout_engine=ImageFont.Layout.BASIC)
    return _font_cache[key]


def rgba(colour, alpha=255):
    return (colour[0], colour[1], colour[2], alpha)


def new_layer(w, h, colour=None):
    return Image.new("RGBA", (w, h), rgba(colour) if colour else (0, 0, 0, 0))


def paint_mask(img, mask, colour, pos=(0, 0), opacity=255):
    """Composites a solid colour through a coverage mask (mode L) at pos."""
    if opacity != 255:
        mask = mask.point(lambda v: v * opacity // 255)
    layer = Image.new("RGBA", mask.size, rgba(colour, 0))
    layer.putalpha(mask)
    put(img, layer, pos)


def put(img, layer, pos=(0, 0)):
    """alpha_composite that tolerates layers reaching past the image's edges."""
    x, y = pos
    w, h = layer.size
    sx, sy = max(0, -x), max(0, -y)
    ex, ey = min(w, img.width - x), min(h, img.height - y)
    if ex <= sx or ey <= sy:
        return
    if (sx, sy, ex, ey) != (0, 0, w, h):
        layer = layer.crop((sx, sy, ex, ey))
    img.alpha_composite(layer, (x + sx, y + sy))


def fill(img, x, y, w, h, colour, alpha=255):
    if w <= 0 or h <= 0:
        return
    put(img, Image.new("RGBA", (w, h), rgba(colour, alpha)), (x, y))


def vgradient(w, h, top, bottom, alpha=255):
    """A w x h layer going from top to bottom colour, evenly, rounded to the nearest step."""
    layer = Image.new("RGBA", (w, h))
    px = layer.load()
    for j in range(h):
        t = j / (h - 1) if h > 1 else 0.0
        c = tuple(int(round(top[k] + (bottom[k] - top[k]) * t)) for k in range(3))
        for i in range(w):
            px[i, j] = c + (alpha,)
    return layer


def hgradient(w, h, left, right, alpha=255):
    return vgradient(h, w, left, right, alpha).transpose(Image.Transpose.TRANSPOSE)


def rounded_mask(w, h, r, scale=4):
    """Coverage of a w x h rounded rectangle, anti-aliased by drawing it four times as large."""
    if r <= 0:
        return Image.new("L", (w, h), 255)
    big = Image.new("L", (w * scale, h * scale), 0)
    ImageDraw.Draw(big).rounded_rectangle((0, 0, w * scale - 1, h * scale - 1), r * scale, fill=255)
    return big.resize((w, h), Image.Resampling.BOX)


def ellipse_mask(w, h, scale=4, inset=0.0):
    big = Image.new("L", (w * scale, h * scale), 0)
    s = inset * scale
    ImageDraw.Draw(big).ellipse((s, s, w * scale - 1 - s, h * scale - 1 - s), fill=255)
    return big.resize((w, h), Image.Resampling.BOX)


def polygon_mask(w, h, points, scale=4):
    big = Image.new("L", (w * scale, h * scale), 0)
    ImageDraw.Draw(big).polygon([(x * scale, y * scale) for x, y in points], fill=255)
    return big.resize((w, h), Image.Resampling.BOX)


def multiply_mask(a, b):
    return ImageChops.multiply(a, b)


def subtract_mask(a, b):
    return ImageChops.subtract(a, b)


def ring_mask(w, h, r, width=1):
    outer = rounded_mask(w, h, r)
    inner = Image.new("L", (w, h), 0)
    if w > 2 * width and h > 2 * width:
        inner.paste(rounded_mask(w - 2 * width, h - 2 * width, max(0, r - width)), (width, width))
    return subtract_mask(outer, inner)


def shape(img, x, y, w, h, r, colour_or_layer, opacity=255):
    """A rounded rectangle filled with a colour or with a layer of the same size."""
    mask = rounded_mask(w, h, r)
    if opacity != 255:
        mask = mask.point(lambda v: v * opacity // 255)
    if isinstance(colour_or_layer, Image.Image):
        layer = colour_or_layer.copy()
        layer.putalpha(ImageChops.multiply(layer.getchannel("A"), mask))
        put(img, layer, (x, y))
    else:
        paint_mask(img, mask, colour_or_layer, (x, y))


def outline(img, x, y, w, h, r, colour, opacity=255, width=1):
    paint_mask(img, ring_mask(w, h, r, width), colour, (x, y), opacity)


def text_size(s, f):
    box = f.getbbox(s)
    return box[2], box[3]


def text_width(s, f):
    return int(f.getlength(s))


def draw_text(img, x, y, s, f, colour, opacity=255):
    """Text with its baseline at y, left edge at x (both integers, so hinting keeps stems sharp)."""
    if not s:
        return
    ascent, descent = f.getmetrics()
    w = text_width(s, f) + 4
    h = ascent + descent + 2
    mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(mask).text((1, 1), s, font=f, fill=255)
    paint_mask(img, mask, colour, (x - 1, y - ascent - 1), opacity)


def cap_top_offset(f):
    """Rows from the cap line of upper-case letters down to the baseline."""
    box = f.getbbox("H", anchor="ls")
    return -box[1]


def draw_text_centred(img, cx, cy_caps_top, s, f, colour, opacity=255):
    """Text centred on cx with the top of its capitals on row cy_caps_top."""
    w = text_width(s, f)
    draw_text(img, cx - w // 2, cy_caps_top + cap_top_offset(f), s, f, colour, opacity)


def from_art(rows, colours):
    """A small image from ASCII art: each character names a colour (with alpha) or '.' for clear."""
    h = len(rows)
    w = len(rows[0])
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    px = img.load()
    for j, row in enumerate(rows):
        assert len(row) == w, rows
        for i, ch in enumerate(row):
            if ch != ".":
                c = colours[ch]
                px[i, j] = c if len(c) == 4 else c + (255,)
    return img


# ---------------------------------------------------------------- resource encoding


def _bmp(width, height, bit_count, rows_bottom_up, palette=b""):
    header_size = 14 + 40 + len(palette)
    stride = len(rows_bottom_up[0]) if rows_bottom_up else 0
    image_size = stride * height
    data = bytearray()
    data += b"BM" + struct.pack("<IHHI", header_size + image_size, 0, 0, header_size)
    data += struct.pack("<IiiHHIIiiII", 40, width, height, 1, bit_count, 0, image_size, 2835, 2835,
                        256 if bit_count == 8 else 0, 0)
    data += palette
    for row in rows_bottom_up:
        data += row
    return bytes(data)


def bmp24(img):
    """A complete 24-bit bottom-up BMP of an RGB image (rows B, G, R, padded to 4 bytes)."""
    img = img.convert("RGB")
    w, h = img.size
    raw = img.tobytes("raw", "BGR")
    pad = (-w * 3) % 4
    rows = [raw[y * w * 3:(y + 1) * w * 3] + b"\0" * pad for y in range(h - 1, -1, -1)]
    return _bmp(w, h, 24, rows)


def bmp8(values, w, h):
    """A complete 8-bit bottom-up BMP of w x h bytes with a grey 256-entry colour table."""
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    pad = (-w) % 4
    rows = [values[y * w:(y + 1) * w] + b"\0" * pad for y in range(h - 1, -1, -1)]
    return _bmp(w, h, 8, rows, palette)


def compress(data):
    """The container of the compressed resource types: inflated length, then one zlib stream."""
    return struct.pack("<I", len(data)) + zlib.compress(data, 9)


def _stored_channel(c, a):
    """The colour value to store for channel c at opacity a (1..255) over white, chosen so that the
    loader's ((s + a - 255) * 255) / a (truncating) gives back c, or the nearest it can."""
    best = None
    base = (c * a + 255 * (255 - a)) // 255
    for s in (base - 1, base, base + 1, base + 2):
        if s < 0 or s > 255:
            continue
        v = (s + a - 255) * 255
        back = int(v / a) if v >= 0 else -((-v) // a)
        err = abs(back - c) + (1000 if back < 0 or back > 255 else 0)
        if best is None or err < best[0]:
            best = (err, s)
    return best[1]


_stored_table = {}


def alpha_planes(img):
    """The RGB_BMP_C and A_BMP_C payloads (uncompressed BMP files) of an RGBA image."""
    img = img.convert("RGBA")
    w, h = img.size
    src = img.tobytes()
    colour = bytearray(w * h * 3)
    trans = bytearray(w * h)
    for i in range(w * h):
        r, g, b, a = src[4 * i:4 * i + 4]
        trans[i] = 255 - a
        if a == 0:
            colour[3 * i:3 * i + 3] = b"\xff\xff\xff"
            continue
        out = []
        for c in (r, g, b):
            key = (c, a)
            s = _stored_table.get(key)
            if s is None:
                s = _stored_channel(c, a)
                _stored_table[key] = s
            out.append(s)
        colour[3 * i:3 * i + 3] = bytes(out)
    rgb = Image.frombytes("RGB", (w, h), bytes(colour))
    return bmp24(rgb), bmp8(bytes(trans), w, h)


CURSOR_MAGIC = b"BXCR"


def cursor_file(img, hot_x, hot_y):
    """The .cursor resource: "BXCR", width, height, hot x, hot y (uint16 little-endian), then
    width * height pixels of R, G, B, A (straight alpha, 255 = opaque), rows top-down."""
    img = img.convert("RGBA")
    w, h = img.size
    return CURSOR_MAGIC + struct.pack("<HHHH", w, h, hot_x, hot_y) + img.tobytes()


# ---------------------------------------------------------------- decoding, as the program does


def inflate(data):
    n = struct.unpack_from("<I", data, 0)[0]
    out = zlib.decompress(data[4:])
    if len(out) != n:
        raise ValueError("inflated length %d, header says %d" % (len(out), n))
    return out


def parse_bmp(data):
    """(width, height, bit count, compression, pixel offset) of a BMP file, as the loader reads them."""
    if data[:2] != b"BM":
        raise ValueError("not a BMP")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    comp = struct.unpack_from("<I", data, 30)[0]
    return width, height, bits, comp, offset


def decode_bmp_c(data):
    bmp = inflate(data)
    w, h, bits, comp, offset = parse_bmp(bmp)
    if bits != 24 or comp != 0:
        raise ValueError("BMP_C must be 24-bit uncompressed")
    stride = (w * 3 + 3) & ~3
    rows = [bmp[offset + k * stride: offset + k * stride + w * 3] for k in range(h)]
    raw = b"".join(reversed(rows))
    return Image.frombytes("RGB", (w, h), raw, "raw", "BGR")


def decode_alpha_pair(rgb_data, a_data):
    """The RGBA image the program holds after loading the pair: opacity 255 - t, and every colour
    channel un-composited from white as ((c + a - 255) * 255) / a, truncating toward zero."""
    colour = decode_bmp_c(rgb_data)
    bmp = inflate(a_data)
    w, h, bits, comp, offset = parse_bmp(bmp)
    if bits != 8 or comp != 0 or (w, h) != colour.size:
        raise ValueError("A_BMP_C must be 8-bit uncompressed and match its colour plane")
    stride = (w + 3) & ~3
    trans = b"".join(bmp[offset + k * stride: offset + k * stride + w] for k in range(h - 1, -1, -1))
    cdata = colour.tobytes()
    out = bytearray(w * h * 4)
    for i in range(w * h):
        a = 255 - trans[i]
        r, g, b = cdata[3 * i:3 * i + 3]
        if a:
            chans = []
            for c in (r, g, b):
                v = (c + a - 255) * 255
                q = int(v / a) if v >= 0 else -((-v) // a)
                chans.append(q & 0xFF)
            r, g, b = chans
        out[4 * i:4 * i + 4] = bytes((r, g, b, a))
    return Image.frombytes("RGBA", (w, h), bytes(out))


def blend_like_program(canvas, img, pos):
    """Draws an alpha image onto an RGB canvas with the program's (a * src + (256 - a) * dst) >> 8."""
    x0, y0 = pos
    cpx = canvas.load()
    spx = img.load()
    for j in range(img.height):
        y = y0 + j
        if y < 0 or y >= canvas.height:
            continue
        for i in range(img.width):
            x = x0 + i
            if x < 0 or x >= canvas.width:
                continue
            r, g, b, a = spx[i, j]
            if a == 0:
                continue
            dr, dg, db = cpx[x, y]
            cpx[x, y] = ((a * r + (256 - a) * dr) >> 8, (a * g + (256 - a) * dg) >> 8,
                         (a * b + (256 - a) * db) >> 8)


def parse_cursor(data):
    if data[:4] != CURSOR_MAGIC:
        raise ValueError("not a brixPulse cursor")
    w, h, hx, hy = struct.unpack_from("<HHHH", data, 4)
    if len(data) != 12 + w * h * 4:
        raise ValueError("cursor pixel data has the wrong length")
    return Image.frombytes("RGBA", (w, h), data[12:]), hx, hy
