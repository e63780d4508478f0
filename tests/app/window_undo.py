#!/usr/bin/env python3
"""Undo and redo in the real window, judged by the song file on disk.

Run it inside an X display (xvfb-run does that) with the program and a demo song. On a copy of the
song: a click on the pattern grid marks the song modified ("*" in the title); Ctrl+Z takes the
mark away again, and Ctrl+S then writes a file byte-identical to the original. Ctrl+Shift+Z
brings the edit back, and Ctrl+S writes the edited song, whose first bar renders differently from
the original's; Ctrl+Z and Ctrl+Y do the same round once more.

Then the steps that once renamed two patterns at once: RENAME, a name typed and Enter; the pattern
chooser turned one notch of the wheel to the next pattern; a click in that pattern's grid. The
saved file names only the first pattern anew. The first Ctrl+Z takes back the click and keeps the
name; the second takes back the name and saves the original bytes.
"""

import argparse
import filecmp
import json
import os
import shutil
import time

from brixwindow import GRID_STEP, Failure, Session, caption, run, run_script, wait_for

# The pattern editor's controls, in the window: Rename and the pattern chooser.
EDITOR = (324, 184)
RENAME_BUTTON = (EDITOR[0] + 311 + 26, EDITOR[1] + 7 + 6)
PATTERN_CHOOSER = (EDITOR[0] + 368 + 40, EDITOR[1] + 5 + 7)


def render_first_bar(session, song, out):
    result = run([session.program, "render", song, "--bars", "1-1", "-o", out, "-q"], session.env, 60)
    if result.returncode != 0:
        raise Failure(f"rendering {song} failed: {result.stderr}")
    with open(out, "rb") as stream:
        return stream.read()


def patterns_in(session, song):
    """The names and beats of the song file's patterns, as the info command reads them."""
    result = run([session.program, "info", song], session.env, 60)
    if result.returncode != 0:
        raise Failure(f"reading {song} failed: {result.stderr}")
    return [(p["name"], p["beatsPerBar"]) for p in json.loads(result.stdout)["patterns"]]


def turn_chooser(session, frame):
    """One notch of the wheel up over the pattern chooser."""
    run(["xdotool", "mousemove", "--window", frame, str(PATTERN_CHOOSER[0]), str(PATTERN_CHOOSER[1])],
        session.env)
    time.sleep(0.2)
    run(["xdotool", "click", "4"], session.env)
    time.sleep(0.3)


def save(session, frame, song):
    mtime = os.stat(song).st_mtime_ns
    time.sleep(0.05)
    session.key(frame, "ctrl+s")
    wait_saved(session, song, mtime)


def rename_then_wheel_and_click(program, demo):
    with Session(program) as session:
        song = session.path("Rename.brixPulse2")
        shutil.copyfile(demo, song)
        session.start(song)
        session.dismiss_advice()
        frame = session.wait_window(caption(song), exact=True)
        # The window's own save of the song is the starting point.
        save(session, frame, song)
        original = session.path("before-rename.brixPulse2")
        shutil.copyfile(song, original)
        names = [name for name, _ in patterns_in(session, original)]
        if len(names) < 2:
            raise Failure(f"the song needs two patterns for the chooser to turn to: {names}")

        session.click(frame, RENAME_BUTTON)
        time.sleep(0.3)
        session.type_text(frame, "Verse")
        session.key(frame, "Return")
        frame = session.wait_window(caption(song, modified=True), exact=True)
        # One notch up turns the chooser to the next pattern; then a hit in its grid.
        turn_chooser(session, frame)
        session.click(frame, GRID_STEP)
        time.sleep(0.3)
        save(session, frame, song)
        renamed = ["Verse"] + names[1:]
        after = [name for name, _ in patterns_in(session, song)]
        if after != renamed:
            raise Failure(f"after the rename, the wheel and the click the file names {after}, not {renamed}")
        clicked = session.path("clicked.brixPulse2")
        shutil.copyfile(song, clicked)

        session.key(frame, "ctrl+z")
        save(session, frame, song)
        after = [name for name, _ in patterns_in(session, song)]
        if after != renamed:
            raise Failure(f"the first Ctrl+Z took back the name too: the file names {after}")
        if filecmp.cmp(song, clicked, shallow=False):
            raise Failure("the first Ctrl+Z did not take back the click in the grid")

        session.key(frame, "ctrl+z")
        save(session, frame, song)
        if not filecmp.cmp(song, original, shallow=False):
            names_now = [name for name, _ in patterns_in(session, song)]
            raise Failure(f"two Ctrl+Z did not bring back the song before the rename: it names {names_now}")
        session.quit(frame)


def wait_saved(session, song, before_mtime):
    """Waits until the song file has been written again."""
    wait_for(f"{song} to be saved", lambda: os.stat(song).st_mtime_ns != before_mtime, 20, session.check_alive)
    # The file is renamed into place whole; a moment more lets the window finish its own work.
    time.sleep(0.3)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("song")
    args = parser.parse_args()

    with Session(args.program) as session:
        song = session.path("Groove.brixPulse2")
        original = session.path("original.brixPulse2")
        shutil.copyfile(args.song, song)
        shutil.copyfile(args.song, original)
        session.start(song)
        session.dismiss_advice()
        frame = session.wait_window(caption(song), exact=True)

        session.click(frame, GRID_STEP)
        frame = session.wait_window(caption(song, modified=True), exact=True)

        session.key(frame, "ctrl+z")
        frame = session.wait_window(caption(song), exact=True)
        mtime = os.stat(song).st_mtime_ns
        time.sleep(0.05)
        session.key(frame, "ctrl+s")
        wait_saved(session, song, mtime)
        if not filecmp.cmp(song, original, shallow=False):
            raise Failure("after the click and Ctrl+Z, Ctrl+S changed the song file")

        session.key(frame, "ctrl+shift+z")
        frame = session.wait_window(caption(song, modified=True), exact=True)
        mtime = os.stat(song).st_mtime_ns
        session.key(frame, "ctrl+s")
        wait_saved(session, song, mtime)
        frame = session.wait_window(caption(song), exact=True)
        if filecmp.cmp(song, original, shallow=False):
            raise Failure("after Ctrl+Shift+Z, Ctrl+S wrote the song unchanged")
        edited = session.path("edited.brixPulse2")
        shutil.copyfile(song, edited)
        if render_first_bar(session, edited, session.path("edited.wav")) == render_first_bar(
                session, original, session.path("original.wav")):
            raise Failure("the saved edit does not change how the first bar sounds")

        # Once more with Ctrl+Y for redo: the saved state is now the edited one.
        session.key(frame, "ctrl+z")
        frame = session.wait_window(caption(song, modified=True), exact=True)
        session.key(frame, "ctrl+y")
        frame = session.wait_window(caption(song), exact=True)
        session.quit(frame)
        if not filecmp.cmp(song, edited, shallow=False):
            raise Failure("the song file changed after the last undo and redo")

    rename_then_wheel_and_click(args.program, args.song)
    return 0


if __name__ == "__main__":
    run_script(main)
