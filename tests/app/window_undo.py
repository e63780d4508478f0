#!/usr/bin/env python3
"""Undo and redo in the real window, judged by the song file on disk.

Run it inside an X display (xvfb-run does that) with the program and a demo song. On a copy of the
song: a click on the pattern grid marks the song modified ("*" in the title); Ctrl+Z takes the
mark away again, and Ctrl+S then writes a file byte-identical to the original. Ctrl+Shift+Z
brings the edit back, and Ctrl+S writes the edited song, whose first bar renders differently from
the original's; Ctrl+Z and Ctrl+Y do the same round once more.
"""

import argparse
import filecmp
import os
import shutil
import time

from brixwindow import GRID_STEP, Failure, Session, caption, run, run_script, wait_for


def render_first_bar(session, song, out):
    result = run([session.program, "render", song, "--bars", "1-1", "-o", out, "-q"], session.env, 60)
    if result.returncode != 0:
        raise Failure(f"rendering {song} failed: {result.stderr}")
    with open(out, "rb") as stream:
        return stream.read()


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
    return 0


if __name__ == "__main__":
    run_script(main)
