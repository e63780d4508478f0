"""Where every control of the window sits: the section origins inside the screen artwork, the offset
at which each screen's state sheets lie, and the rectangle, kind and face label of every control in
section coordinates. The generator draws the faces at these places; the preview and the tests cut
them out again the way the program does."""

from dataclasses import dataclass, field


@dataclass(frozen=True)
class Control:
    id: int
    kind: str  # button, checkbox, hscroll, vscroll, option, edit
    x: int
    y: int
    w: int  # for scrollbars the length
    h: int = 12
    label: str = ""
    icon: str = ""


@dataclass
class Section:
    name: str
    origin: tuple  # the section's top-left corner inside its screen artwork
    size: tuple
    controls: list = field(default_factory=list)


def _rows(kind, first_id, x, y0, step, count, length, h=15):
    return [Control(first_id + k, kind, x, y0 + step * k, length, h) for k in range(count)]


CONTROL_BAR = Section("ControlBar", (0, 0), (780, 39), [
    Control(1001, "button", 8, 8, 64, 23, "PLAY", "play"),
    Control(1100, "hscroll", 84, 16, 112, 15),
    # Undo and Redo take the gap between the level meter and the file keys, too narrow for words.
    Control(1009, "button", 328, 8, 16, 23, "", "undo"),
    Control(1010, "button", 348, 8, 16, 23, "", "redo"),
    Control(1002, "button", 368, 8, 64, 23, "NEW", "new"),
    Control(1003, "button", 436, 8, 64, 23, "OPEN", "open"),
    Control(1004, "button", 504, 8, 64, 23, "SAVE", "save"),
    Control(1005, "button", 572, 8, 64, 23, "WRITE", "write"),
    Control(1006, "button", 640, 8, 64, 23, "HELP", "help"),
    Control(1007, "button", 708, 8, 64, 23, "QUIT", "quit"),
])
STOP_BUTTON = Control(1008, "button", 8, 8, 64, 23, "STOP", "stop")
CONTROL_BAR_SHEET_OFFSET = (8, 8)
CONTROL_BAR_SHEET_SIZE = (764, 23)
# The keys that are out of use when there is nothing for them to do; ControlBarButtonsDisabled
# carries their faces in that look and nothing else.
CONTROL_BAR_DISABLABLE = (1009, 1010)
METER = (210, 20, 112, 7)
CLIP_LIGHT = (308, 20, 14, 7)

SONG_ARRANGER = Section("SongArranger", (0, 0), (780, 145), [
    Control(2005, "button", 544, 7, 48, 12, "SELECT"),
    Control(2006, "button", 596, 7, 42, 12, "PASTE"),
    Control(2003, "button", 646, 7, 61, 12, "INSERT BAR"),
    Control(2004, "button", 711, 7, 61, 12, "DELETE BAR"),
    *_rows("hscroll", 2100, 8, 31, 17, 4, 112),
    Control(2001, "checkbox", 8, 109, 104, 12, "LEVEL ENVELOPE"),
    Control(2002, "checkbox", 8, 125, 42, 12, "LOOP"),
    Control(2020, "hscroll", 128, 107, 627, 15),
    Control(2021, "vscroll", 757, 31, 66, 15),
])
ARRANGER_HINT = (128, 126, 407, 18)

DRUM_ROWS = 16
DRUM_LIST = Section("DrumList", (0, 145), (324, 341), [
    *[Control(6300 + r, "checkbox", 104, 34 + 17 * r, 12, 12) for r in range(DRUM_ROWS)],
    *_rows("hscroll", 6100, 120, 31, 17, DRUM_ROWS, 96),
    *_rows("hscroll", 6200, 220, 31, 17, DRUM_ROWS, 96),
])
NAME_CELL = (8, 31, 93, 15)
DRUM_ROW_STRIP = (0, 34, 324, 17)
DRUM_LIST_HINT = (9, 323, 250, 18)
DRUM_LIST_EXTRA_SLIDER_Y = 303

PATTERN_EDITOR = Section("PatternEditor", (324, 145), (456, 341), [
    Control(3001, "checkbox", 67, 7, 72, 12, "FINE GRID"),
    Control(3007, "button", 146, 7, 35, 12, "NEW"),
    Control(3006, "button", 185, 7, 49, 12, "DELETE"),
    Control(3003, "button", 238, 7, 69, 12, "DUPLICATE"),
    Control(3004, "button", 311, 7, 53, 12, "RENAME"),
    Control(3010, "option", 368, 5, 80, 15),
    Control(3020, "hscroll", 4, 303, 300, 15),
    Control(3021, "vscroll", 433, 31, 270, 15),
    Control(3009, "button", 345, 304, 59, 12, "REMOVE"),
    Control(3008, "button", 408, 304, 40, 12, "ADD"),
    Control(3002, "button", 387, 322, 61, 12, "TRIPLETS"),
])
PATTERN_HINT = (4, 323, 370, 18)
PATTERN_GRID = (4, 31, 427, 270)
NAME_EDIT = (384, 5, 48, 15)

SONG_SCREEN_SIZE = (780, 499)
SONG_SHEET_OFFSET = (8, 7)
SONG_SHEET_TALL = (772, 479)  # Normal and Alt also carry the hint strips at the bottom
SONG_SHEET_SHORT = (772, 472)

SOUND_BROWSER = Section("SoundBrowser", (0, 0), (167, 486), [
    Control(4001, "button", 8, 441, 60, 12, "REFRESH"),
    Control(4002, "button", 72, 441, 59, 12, "OPTIONS"),
    Control(4004, "button", 25, 457, 43, 12, "OPEN"),
    Control(4005, "button", 72, 457, 39, 12, "AUDIO"),
    Control(4003, "button", 115, 466, 50, 12, "SONG", "back"),
    Control(4010, "vscroll", 144, 31, 406, 15),
])
SOUND_LIST = (8, 31, 134, 406)

AUDIO_SETTINGS = Section("AudioSettings", (167, 0), (613, 486), [
    Control(5001, "button", 65, 20, 36, 12, "PLAY", "play"),
    Control(5013, "checkbox", 117, 20, 63, 12, "REVERSE"),
    Control(5003, "button", 525, 20, 38, 12, "LOAD"),
    Control(5004, "button", 567, 20, 38, 12, "SAVE"),
    Control(5010, "checkbox", 21, 52, 112, 12, "ENVELOPE + TRIM"),
    Control(5011, "checkbox", 319, 52, 103, 12, "STRETCH TO FIT"),
    *[Control(5020 + k, "hscroll", 41, 75 + 27 * k, 197, 15) for k in range(4)],
    Control(5030, "hscroll", 339, 75, 197, 15),
    Control(5031, "hscroll", 339, 102, 197, 15),
    Control(5033, "hscroll", 339, 129, 197, 15),
    Control(5012, "checkbox", 21, 188, 57, 12, "TUNING"),
    Control(5040, "option", 41, 211, 69, 15),
    Control(5041, "option", 114, 211, 59, 15),
    Control(5042, "option", 177, 211, 59, 15),
    Control(5043, "option", 240, 211, 59, 15),
    Control(5060, "option", 41, 276, 141, 15),
    Control(5062, "checkbox", 229, 279, 74, 12, "TIME SNAP"),
    Control(5061, "option", 339, 276, 141, 15),
    Control(5063, "checkbox", 527, 279, 74, 12, "TIME SNAP"),
    *_rows("hscroll", 5100, 123, 295, 17, 5, 180),
    *_rows("hscroll", 5200, 421, 295, 17, 5, 180),
    *[Control(5300 + k, "option", 123, 380 + 17 * k, 180, 15) for k in range(3)],
    *[Control(5400 + k, "option", 421, 380 + 17 * k, 180, 15) for k in range(3)],
    Control(5050, "hscroll", 37, 454, 112, 15),
    Control(5002, "button", 569, 446, 36, 12, "PLAY", "play"),
    Control(5005, "button", 561, 466, 50, 12, "SONG", "back"),
])

DRUM_SCREEN_SIZE = (780, 491)
DRUM_SHEET_OFFSET = (8, 20)
DRUM_SHEET_SIZE = (770, 458)

SCROLL_THICKNESS = 15
SCROLL_ARROW = 16
SCROLL_TILE = 7


def rect(c):
    """The control's rectangle (x, y, w, h) in section coordinates."""
    if c.kind == "hscroll":
        return (c.x, c.y, c.w, SCROLL_THICKNESS)
    if c.kind == "vscroll":
        return (c.x, c.y, SCROLL_THICKNESS, c.w)
    return (c.x, c.y, c.w, c.h)


def screen_rect(section, c):
    x, y, w, h = rect(c)
    return (x + section.origin[0], y + section.origin[1], w, h)


SONG_SECTIONS = (SONG_ARRANGER, DRUM_LIST, PATTERN_EDITOR)
DRUM_SECTIONS = (SOUND_BROWSER, AUDIO_SETTINGS)
