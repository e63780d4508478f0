#!/usr/bin/env python3
"""A MIDI file opened with OPEN in the real window, judged by the song files on disk.

Run it inside an X display (xvfb-run does that) with the program and a demo song. The demo song,
written as MIDI by the command line, is opened with the OPEN button's file dialog: the window turns
Untitled with unsaved changes. Ctrl+Z gives back the song under its own name, unmodified, and
Ctrl+S then writes the bytes the window wrote before the import. Ctrl+Shift+Z brings the groove
back, and the Save dialog writes a song whose patterns are those the command line's import of the
same file into the same kit gives.
"""

import argparse
import json
import os
import shutil
import time

from brixwindow import SAVE_BUTTON, SAVE_TITLE, Failure, Session, caption, run, run_script, wait_for

# The control bar's OPEN button, beside SAVE; its dialog's title.
OPEN_BUTTON = (SAVE_BUTTON[0] - 68, SAVE_BUTTON[1])
OPEN_TITLE = "Open"


def checked(session, command, what):
    result = run([session.program, *command], session.env, 60)
    if result.returncode != 0:
        raise Failure(f"{what} failed: {result.stderr}")
    return result.stdout


def patterns_in(session, song):
    info = json.loads(checked(session, ["info", song], f"reading {song}"))
    return info["patterns"], info["playOrder"]


def save_now(session, frame, song):
    mtime = os.stat(song).st_mtime_ns
    time.sleep(0.05)
    session.key(frame, "ctrl+s")
    wait_for(f"{song} to be saved", lambda: os.stat(song).st_mtime_ns != mtime, 20.0, session.check_alive)
    time.sleep(0.3)


def choose_in_dialog(session, title, path):
    dialog = session.wait_window(title)
    session.key(dialog, "ctrl+a")
    session.type_text(dialog, path)
    session.key(dialog, "Return")
    session.wait_gone(title)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("demo")
    args = parser.parse_args()
    with Session(args.program) as session:
        song = session.path("Groove.brixPulse2")
        shutil.copyfile(args.demo, song)
        groove = session.path("groove.mid")
        checked(session, ["render", song, "-o", groove, "--quiet"], "writing the song as MIDI")
        expected = session.path("expected.brixPulse2")
        checked(session, ["import", groove, "-o", expected, "--kit", song, "--quiet"], "the command line's import")

        session.start(song)
        session.dismiss_advice()
        frame = session.wait_window(caption(song), exact=True)
        save_now(session, frame, song)
        with open(song, "rb") as stream:
            original = stream.read()

        session.click(frame, OPEN_BUTTON)
        choose_in_dialog(session, OPEN_TITLE, groove)
        frame = session.wait_window(caption(None, modified=True), exact=True)
        print("OPEN of a MIDI file made an untitled song with unsaved changes")

        session.key(frame, "ctrl+z")
        frame = session.wait_window(caption(song), exact=True)
        save_now(session, frame, song)
        with open(song, "rb") as stream:
            if stream.read() != original:
                raise Failure("Ctrl+Z after the import did not give back the song's own bytes")
        print("Ctrl+Z gave back the previous song, under its name, byte for byte")

        session.key(frame, "ctrl+shift+z")
        frame = session.wait_window(caption(None, modified=True), exact=True)
        session.key(frame, "ctrl+s")
        imported = session.path("Imported.brixPulse2")
        choose_in_dialog(session, SAVE_TITLE, imported)
        wait_for("the imported song to be saved", lambda: os.path.exists(imported), 20.0, session.check_alive)
        time.sleep(0.3)
        got, want = patterns_in(session, imported), patterns_in(session, expected)
        if got != want or not got[0]:
            got = ([p["name"] for p in got[0]], len(got[1]))
            want = ([p["name"] for p in want[0]], len(want[1]))
            raise Failure(f"the window's import has the patterns {got}, the command line's {want}")
        print(f"the window's import has the command line's patterns: {[p['name'] for p in got[0]]}")
        session.quit(session.wait_window(caption(imported), exact=True))


if __name__ == "__main__":
    run_script(main)
