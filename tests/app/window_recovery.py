#!/usr/bin/env python3
"""Unsaved work survives a crash: the real window in an X server, killed and started again.

Run it inside an X display (xvfb-run does that). The program runs with settings, state and home
folders of its own and an autosave interval of one second. Each scenario edits a song, waits for
the autosave copy, kills the window with SIGKILL and starts it again:

- with no song named: Yes brings the work back, the copy stays until the work is saved, and the
  saved file holds the edit;
- with a song named: Yes shows the recovered work (the named song waits, and a message says so);
  No deletes the copy and opens the named song;
- two windows at once: the second never offers the first one's live copy, each keeps a copy of
  its own, and quitting one leaves the other's; once the first is killed, its copy is offered.
"""

import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TITLE_SUFFIX = " - brixPulse 2.33"
RECOVERY_TITLE = "Autosaved file available"
RECOVERED_FIRST_TITLE = "Autosaved work recovered"
SAVE_AS_TITLE = "Save As"
SAVE_CHANGES_TITLE = "brixPulse"
# A step of the first drum's row in the pattern editor, which sits at (324, 184) of the window.
FIRST_ROW_STEP = (324 + 50, 184 + 31 + 8)
QUIT_BUTTON = (708 + 32, 8 + 11)


class Failure(Exception):
    pass


def run(command, env, timeout=30):
    return subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)


def wait_for(what, probe, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = probe()
        if result:
            return result
        time.sleep(0.1)
    raise Failure(f"timed out waiting for {what}")


class Session:
    """Private folders for the program and the X helpers that drive it."""

    def __init__(self, program, scratch):
        self.program = program
        self.scratch = scratch
        self.env = dict(os.environ)
        for name in ("home", "config", "runtime", "state"):
            os.mkdir(os.path.join(scratch, name), 0o700)
        self.env.update({
            "HOME": os.path.join(scratch, "home"),
            "XDG_CONFIG_HOME": os.path.join(scratch, "config"),
            "XDG_RUNTIME_DIR": os.path.join(scratch, "runtime"),
            "XDG_STATE_HOME": os.path.join(scratch, "state"),
            "QT_QPA_PLATFORM": "xcb",
            "SDL_AUDIODRIVER": "dummy",
        })
        self.env.pop("BRIX_SCREENSHOT", None)
        self.copies_folder = os.path.join(scratch, "state", "brixpulse")
        # Autosave every second, and the welcome advice already seen.
        settings = os.path.join(scratch, "config", "fernoakhill")
        os.makedirs(settings)
        with open(os.path.join(settings, "brixPulse2.conf"), "w") as conf:
            conf.write("[Autosave]\nInterval=i:1\n\n[One-shot%20information]\n61224=i:1\n")
        self.processes = []

    def start(self, *arguments):
        process = subprocess.Popen([self.program, *arguments], env=self.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True)
        self.processes.append(process)
        return process

    def windows(self, title, pid=None):
        pattern = "^" + title.replace(".", "\\.") + "$"
        found = run(["xdotool", "search", "--onlyvisible", "--name", pattern], self.env).stdout.split()
        if pid is None:
            return found
        # A search by process also finds windows of the program that are not what one sees.
        owned = set(run(["xdotool", "search", "--pid", str(pid)], self.env).stdout.split())
        return [window for window in found if window in owned]

    def window(self, title, pid=None):
        found = self.windows(title, pid)
        return found[0] if found else None

    def wait_window(self, title, pid=None, timeout=20.0):
        return wait_for(f'the window "{title}"', lambda: self.window(title, pid), timeout)

    def wait_gone(self, title, pid=None, timeout=20.0):
        wait_for(f'the window "{title}" to close', lambda: self.window(title, pid) is None, timeout)

    def click(self, window, point):
        run(["xdotool", "mousemove", "--window", window, str(point[0]), str(point[1])], self.env)
        time.sleep(0.2)
        run(["xdotool", "click", "1"], self.env)

    def key(self, window, *keys):
        run(["xdotool", "windowfocus", "--sync", window], self.env)
        run(["xdotool", "key", *keys], self.env)

    def type_text(self, window, text):
        run(["xdotool", "windowfocus", "--sync", window], self.env)
        run(["xdotool", "type", "--delay", "20", text], self.env)

    def copies(self):
        return sorted(glob.glob(os.path.join(self.copies_folder, "autosave-*.brixPulse2")))

    def kept(self):
        return sorted(glob.glob(os.path.join(self.copies_folder, "kept-autosave-*.brixPulse2")))

    def sound_of(self, song):
        """The song as the renderer writes it: a grid edit changes what is heard."""
        output = os.path.join(self.scratch, "rendered.wav")
        result = run([self.program, "render", song, "-o", output, "--quiet"], self.env, timeout=120)
        if result.returncode != 0:
            raise Failure(f"rendering {song} failed: {result.stderr}")
        with open(output, "rb") as rendered:
            return rendered.read()

    def close_all(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()


def title_of(path):
    name = os.path.basename(path)
    return (name[: -len(".brixPulse2")] if name.endswith(".brixPulse2") else name) + TITLE_SUFFIX


def edit_and_wait_for_copy(session, frame, known_copies):
    """One grid click, then the autosave copy that holds it."""
    session.click(frame, FIRST_ROW_STEP)

    def new_copy():
        fresh = [c for c in session.copies() if c not in known_copies and os.path.getsize(c) > 0]
        return fresh[0] if fresh else None

    copy = wait_for("the autosave copy", new_copy, timeout=15)
    # One more tick, so that the copy surely holds the edit and not a moment before it.
    time.sleep(1.5)
    return copy


def crash(session, process):
    process.send_signal(signal.SIGKILL)
    process.wait(timeout=10)


def answer(session, title, keys, pid=None):
    box = session.wait_window(title, pid)
    session.key(box, *keys)
    session.wait_gone(title, pid)


def save_as(session, frame, path):
    """Ctrl+F4 on unnamed work opens the save dialog; the name is typed and confirmed."""
    session.key(frame, "ctrl+F4")
    dialog = session.wait_window(SAVE_AS_TITLE)
    session.key(dialog, "ctrl+a")
    session.type_text(dialog, path)
    session.key(dialog, "Return")
    wait_for(f"{path} to be written", lambda: os.path.exists(path))
    session.wait_gone(SAVE_AS_TITLE)


def quit_window(session, process, frame, save_answer=None):
    session.click(frame, QUIT_BUTTON)
    if save_answer is not None:
        answer(session, SAVE_CHANGES_TITLE, [save_answer], process.pid)
    status = process.wait(timeout=20)
    if status != 0:
        raise Failure(f"the window ended with status {status}")


def recovery_without_a_song(session, song):
    original = session.sound_of(song)
    process = session.start(song)
    frame = session.wait_window(title_of(song))
    copy = edit_and_wait_for_copy(session, frame, [])
    crash(session, process)
    if copy not in session.copies():
        raise Failure("the copy did not survive the crash")

    process = session.start()
    answer(session, RECOVERY_TITLE, ["alt+y"], process.pid)
    frame = session.wait_window("Untitled" + TITLE_SUFFIX, process.pid)
    time.sleep(1.5)
    if copy not in session.copies():
        raise Failure("the recovered copy was deleted before its work was saved")
    saved = os.path.join(session.scratch, "recovered.brixPulse2")
    save_as(session, frame, saved)
    session.wait_window("recovered" + TITLE_SUFFIX, process.pid)
    if session.sound_of(saved) == original:
        raise Failure("the recovered work does not hold the edit")
    wait_for("the copy to go once the work is saved", lambda: not session.copies())
    quit_window(session, process, frame)
    print("no song named: Yes brought the work back; the copy lasted until the work was saved")


def recovery_with_a_song(session, song, other):
    original = session.sound_of(song)
    for reply in ("alt+y", "alt+n"):
        process = session.start(song)
        frame = session.wait_window(title_of(song), process.pid)
        copy = edit_and_wait_for_copy(session, frame, [])
        crash(session, process)

        process = session.start(other)
        answer(session, RECOVERY_TITLE, [reply], process.pid)
        if reply == "alt+y":
            answer(session, RECOVERED_FIRST_TITLE, ["Return"], process.pid)
            frame = session.wait_window("Untitled" + TITLE_SUFFIX, process.pid)
            if session.window(title_of(other), process.pid):
                raise Failure("the named song replaced the recovered work")
            if copy not in session.copies():
                raise Failure("the recovered copy is gone though nothing was saved")
            saved = os.path.join(session.scratch, "recovered-named.brixPulse2")
            save_as(session, frame, saved)
            if session.sound_of(saved) == original:
                raise Failure("the recovered work does not hold the edit")
            wait_for("the copy to go once the work is saved", lambda: not session.copies())
            quit_window(session, process, frame)
            print("song named, Yes: the recovered work was shown and the song waited")
        else:
            frame = session.wait_window(title_of(other), process.pid)
            if session.copies():
                raise Failure("No left the copy behind")
            quit_window(session, process, frame)
            print("song named, No: the copy went and the named song opened")


def two_windows(session, song):
    first = session.start(song)
    first_frame = session.wait_window(title_of(song), first.pid)
    first_copy = edit_and_wait_for_copy(session, first_frame, [])

    # Without a song named, a second start runs a window of its own.
    second = session.start()
    second_frame = session.wait_window("Untitled" + TITLE_SUFFIX, second.pid)
    time.sleep(1.0)
    if session.window(RECOVERY_TITLE):
        raise Failure("the second window offered the first one's live copy")
    second_copy = edit_and_wait_for_copy(session, second_frame, [first_copy])
    if first_copy not in session.copies():
        raise Failure("the second window's autosave took the first one's copy")

    quit_window(session, second, second_frame, save_answer="alt+n")
    if second_copy in session.copies():
        raise Failure("quitting the second window left its copy")
    if first_copy not in session.copies():
        raise Failure("quitting the second window deleted the first one's copy")

    crash(session, first)
    third = session.start()
    answer(session, RECOVERY_TITLE, ["alt+n"], third.pid)
    session.wait_window("Untitled" + TITLE_SUFFIX, third.pid)
    if session.copies():
        raise Failure("the crashed window's copy was not the one offered")
    frame = session.window("Untitled" + TITLE_SUFFIX, third.pid)
    quit_window(session, third, frame)
    print("two windows: copies of their own, none offered while its window ran, the crashed one's offered")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("song")
    parser.add_argument("other_song")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("no X display; run this under xvfb-run", file=sys.stderr)
        return 2

    with tempfile.TemporaryDirectory(prefix="brix-recovery-") as scratch:
        session = Session(args.program, scratch)
        song = os.path.join(scratch, "Groove.brixPulse2")
        other = os.path.join(scratch, "Other.brixPulse2")
        shutil.copy(args.song, song)
        shutil.copy(args.other_song, other)
        try:
            recovery_without_a_song(session, song)
            recovery_with_a_song(session, song, other)
            two_windows(session, song)
        finally:
            session.close_all()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
