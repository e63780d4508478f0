"""Shared helpers for scripts that drive the real brixPulse window in an X server with xdotool.

A script runs inside an X display (xvfb-run gives one) and works through one Session:

    with Session(program) as session:            # private home, settings and runtime folders
        session.start(song)                      # the first start; the window appears later
        frame = session.wait_window(caption(song))
        session.dismiss_advice()                 # the welcome advice, when it comes
        session.click(frame, GRID_STEP)          # window coordinates, as the view's sections use
        session.hand_over(other_song)            # a second start, handing its song over
        session.answer_box(BOX_TITLE, "n")       # a key pressed in a message box, which then closes
        session.quit(frame)                      # the Quit button; the program must end with 0

Windows are found by their exact title among the visible ones. Every wait gives up after a
timeout with a Failure that names what did not happen, and says so at once when the program has
died meanwhile, so that a crash reads as a crash and not as a missing window. Leaving the session
kills a program that is still running and prints what it wrote.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TITLE_SUFFIX = " - brixPulse 2.33"
UNTITLED = "Untitled"
ADVICE_TITLE = "For your information..."
# The save question and other boxes of the program carry its name as their title.
BOX_TITLE = "brixPulse"
SAVE_TITLE = "Save As"
TEMPO_TITLE = "Set tempo / time signature"
OPEN_ERROR_TITLE = "Error opening file"
CLIENT_SIZE = (780, 538)

# Places in window coordinates (the view fills the window). The control bar's buttons:
PLAY_BUTTON = (8 + 32, 8 + 11)
SAVE_BUTTON = (504 + 32, 8 + 11)
QUIT_BUTTON = (708 + 32, 8 + 11)
# The first drum's name in the drum list, which sits at (0, 184).
FIRST_DRUM_NAME = (8 + 40, 184 + 31 + 7)
# The pattern editor sits at (324, 184); its first row starts at y 31 and the first quarter beat
# of a bar at x 10. A left click there sets or clears that step of the first drum.
GRID_STEP = (324 + 10, 184 + 31 + 7)
# The arranger sits at (0, 39); its tempo row runs from y 99 to 104 and bar 1 starts at x 128.
FIRST_BAR_TEMPO = (128 + 24, 39 + 101)

SONG_EXTENSION = ".brixPulse2"


class Failure(Exception):
    pass


def caption(song, modified=False):
    """The window title for a song path, or for None (a song without a file); modified adds the
    mark of unsaved changes."""
    mark = "*" if modified else ""
    if song is None:
        return UNTITLED + mark + TITLE_SUFFIX
    name = os.path.basename(song)
    if SONG_EXTENSION in name:
        name = name.replace(SONG_EXTENSION, "", 1)
    return name + mark + TITLE_SUFFIX


def wait_for(what, probe, timeout=20.0, alive=None):
    """Calls probe until it returns something true and returns that; alive, when given, is called
    between tries and may raise to cut the wait short."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if alive is not None:
            alive()
        if time.monotonic() >= deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.1)


def run_script(main):
    """Ends the process with main's status, or with 1 after saying what failed."""
    try:
        sys.exit(main())
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)


def run(command, env, timeout=20):
    return subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)


class Session:
    """One run of the program with home, settings and runtime folders of its own."""

    def __init__(self, program, env=None):
        self.program = program
        self.scratch = tempfile.mkdtemp(prefix="brix-window-")
        self.env = dict(os.environ if env is None else env)
        for name in ("home", "config", "runtime"):
            os.mkdir(os.path.join(self.scratch, name), 0o700)
        self.env.update({
            "HOME": os.path.join(self.scratch, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.scratch, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.scratch, "runtime"),
            "QT_QPA_PLATFORM": "xcb",
            "SDL_AUDIODRIVER": "dummy",
        })
        self.env.pop("BRIX_SCREENSHOT", None)
        self.process = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process is not None:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            output = self.process.stdout.read() if self.process.stdout else ""
            if output.strip():
                print("program output:\n" + output)
        shutil.rmtree(self.scratch, ignore_errors=True)
        return False

    def path(self, name):
        """A path inside the session's scratch folder."""
        return os.path.join(self.scratch, name)

    def start(self, *args):
        """The first start of the program; its output is kept for the end of the session."""
        self.process = subprocess.Popen([self.program, *args], env=self.env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        return self.process

    def check_alive(self):
        """Raises a Failure that says how the program ended, when it has."""
        status = self.process.poll()
        if status is not None:
            how = f"signal {signal.Signals(-status).name}" if status < 0 else f"status {status}"
            raise Failure(f"the program died with {how}")

    def hand_over(self, song):
        """A second start naming a song, which hands it to the running window, says so on standard
        error and ends."""
        # With no window left to take the song, the second start would become the window itself.
        self.check_alive()
        try:
            second = run([self.program, song], self.env)
        except subprocess.TimeoutExpired:
            raise Failure("the second start did not end; no running window took its song")
        if second.returncode != 0:
            raise Failure(f"the second start failed with {second.returncode}: {second.stdout}{second.stderr}")
        # It ends at once, so it says where the song went.
        told = f"{os.path.abspath(song)} was handed to the brixPulse window that is already running."
        if told not in second.stderr:
            raise Failure(f"the second start did not say that it handed the song over: {second.stderr!r}")

    def find_windows(self, title, exact=False):
        """The ids of the visible windows with this title. A song's window title carries a "*"
        after the name while the song has unsaved changes; unless exact, either form is found."""
        pattern = "^" + re.escape(title) + "$"
        if not exact and title.endswith(TITLE_SUFFIX) and not title.endswith("*" + TITLE_SUFFIX):
            pattern = "^" + re.escape(title[: -len(TITLE_SUFFIX)]) + r"\*?" + re.escape(TITLE_SUFFIX) + "$"
        result = run(["xdotool", "search", "--onlyvisible", "--name", pattern], self.env)
        return result.stdout.split()

    def find_window(self, title, exact=False):
        """The id of a visible window with this title (as find_windows), or None."""
        ids = self.find_windows(title, exact)
        return ids[0] if ids else None

    def wait_window(self, title, timeout=20.0, exact=False):
        return wait_for(f'the window "{title}"', lambda: self.find_window(title, exact), timeout,
                        self.check_alive)

    def wait_gone(self, title, window=None, timeout=20.0):
        """Waits until no visible window has the title (or, given its id, until that one is gone)."""
        def gone():
            found = self.find_window(title)
            return found is None or (window is not None and found != window)

        wait_for(f'the window "{title}" to close', gone, timeout, self.check_alive)

    def geometry(self, window):
        """(x, y, width, height) of the window's client area on the screen."""
        info = run(["xwininfo", "-id", window], self.env).stdout
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"):
                if line.startswith(key):
                    values[key] = int(line[len(key):])
        return (values["Absolute upper-left X:"], values["Absolute upper-left Y:"], values["Width:"],
                values["Height:"])

    def click(self, window, point, button=1):
        """A click at a point in the window's coordinates. The pointer comes from one pixel to the
        left and rests before the press, so that the section under it sees a move (and its hover)
        even when the pointer was there already."""
        for x in (point[0] - 1, point[0]):
            run(["xdotool", "mousemove", "--window", window, str(x), str(point[1])], self.env)
        time.sleep(0.2)
        run(["xdotool", "click", str(button)], self.env)

    def key(self, window, key):
        """Focuses the window and presses a key (an xdotool key name such as Return or ctrl+a)."""
        run(["xdotool", "windowfocus", "--sync", window], self.env)
        run(["xdotool", "key", key], self.env)

    def type_text(self, window, text):
        run(["xdotool", "windowfocus", "--sync", window], self.env)
        run(["xdotool", "type", "--delay", "20", text], self.env)

    def answer_box(self, title, key, timeout=20.0):
        """Waits for a box with this title, presses a key in it (a message box takes the underlined
        letter of a button, y or n, or Escape for Cancel) and waits for that box to close."""
        box = self.wait_window(title, timeout)
        self.key(box, key)
        self.wait_gone(title, box)

    def dismiss_advice(self):
        self.answer_box(ADVICE_TITLE, "Return")

    def quit(self, frame, save_answer=None):
        """The Quit button, and the key that answers the save question when the song has unsaved
        changes; the program must end with status 0."""
        self.click(frame, QUIT_BUTTON)
        if save_answer is not None:
            self.answer_box(BOX_TITLE, save_answer)
        try:
            status = self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after Quit")
        if status != 0:
            raise Failure(f"the program ended with status {status}")
