#!/usr/bin/env python3
"""Songs handed to the running window by a second start, while the window is busy.

Run it inside an X display (xvfb-run does that) with the program and the folder of the demo songs.
Each scenario starts a window of its own on a copy of song A:

- while the welcome advice is open, song B waits and opens once the advice is closed;
- with unsaved changes, a handed-over song brings the save question; Cancel, No and Yes each
  leave the window running with the right song open, and Yes saves the edit into the edited
  song's own file (its first bar sounds different from before);
- while the Save dialog is open, the song waits: the save writes the open song under the chosen
  name, and the handed-over song opens after the dialog;
- while the tempo dialog is open, the song (or a file that fails to load) waits: the tempo goes
  into the song the dialog was opened for, which the save question then saves;
- while the save question is open, a further song waits its turn instead of asking again.

The evidence is the window's title and the song files on disk.
"""

import argparse
import filecmp
import json
import os
import shutil
import sys
import time

from brixwindow import (ADVICE_TITLE, BOX_TITLE, FIRST_BAR_TEMPO, GRID_STEP, OPEN_ERROR_TITLE,
                        SAVE_BUTTON, SAVE_TITLE, TEMPO_TITLE, Failure, Session, caption, run)

# The demo songs the scenarios copy as A, B and C. Any songs would do whose first bars differ and
# play the first pattern, the one the pattern editor shows after opening.
DEMO_SONGS = ("Straight Groove", "Triplet Journey", "Shaped Kit")
# A tempo none of the demo songs starts with.
NEW_TEMPO = 77
# Long enough for a handed-over path to reach the window and for whatever it starts to show;
# nothing in the scenarios depends on it being shorter.
SETTLE_SECONDS = 1.0


class Scenario:
    def __init__(self, session, frame, songs):
        self.session = session
        self.frame = frame
        self.songs = songs
        self.current = songs["A"]
        self.unsaved_at_quit = False

    def settle(self):
        time.sleep(SETTLE_SECONDS)
        self.session.check_alive()

    def expect_title(self, song, when):
        title = caption(song)
        if self.session.find_window(title) is None:
            raise Failure(f'{when}: the window is not titled "{title}"')

    def open_song(self, song):
        """Waits for the window to show the song, which is then the one being edited."""
        self.frame = self.session.wait_window(caption(song))
        self.current = song

    def first_bar(self, song):
        """The first bar of a song as the command line renders it."""
        out = self.session.path("bar.wav")
        result = run([self.session.program, "render", song, "-o", out, "--bars", "1-1", "--quiet"],
                     self.session.env, timeout=60)
        if result.returncode != 0:
            raise Failure(f"rendering the first bar of {song} failed: {result.stderr}")
        with open(out, "rb") as file:
            return file.read()

    def start_tempo(self, song):
        result = run([self.session.program, "info", song], self.session.env)
        if result.returncode != 0:
            raise Failure(f"reading {song} failed: {result.stderr}")
        return json.loads(result.stdout)["playOrder"][0]["tempo"]

    def hand_over_while(self, box_title, song):
        """Hands a song over while the box is open: the box stays, and so does the open song."""
        self.session.hand_over(song)
        self.settle()
        if self.session.find_window(box_title) is None:
            raise Failure(f'the window "{box_title}" is gone after a song was handed over')
        self.expect_title(self.current, f'with "{box_title}" open, after {os.path.basename(song)} was handed over')
        if self.session.find_window(OPEN_ERROR_TITLE) is not None:
            raise Failure(f'the handed-over file was opened with "{box_title}" open')

    def advice_open(self):
        self.hand_over_while(ADVICE_TITLE, self.songs["B"])
        self.session.dismiss_advice()
        self.open_song(self.songs["B"])
        print("a song handed over during the welcome advice opened after it")

    def save_question(self):
        # (key, button, whether the other song opens, whether the edited file is saved)
        answers = (("Escape", "Cancel", False, False), ("n", "No", True, False), ("y", "Yes", True, True))
        modified = False
        for key, button, opens, saves in answers:
            edited = self.current
            other = self.songs["A"] if edited != self.songs["A"] else self.songs["B"]
            if not modified:
                self.session.click(self.frame, GRID_STEP)
                modified = True
            before = self.session.path("before.brixPulse2")
            shutil.copyfile(edited, before)
            self.session.hand_over(other)
            self.session.answer_box(BOX_TITLE, key)
            self.settle()
            if opens:
                self.open_song(other)
                modified = False
            else:
                self.expect_title(edited, f"after {button} in the save question")
            if saves:
                if self.first_bar(edited) == self.first_bar(before):
                    raise Failure(f"after {button}, {os.path.basename(edited)} does not hold the edit")
            elif not filecmp.cmp(edited, before, shallow=False):
                raise Failure(f"after {button}, {os.path.basename(edited)} was written")
            print(f"save question answered {button}: the window lives on with "
                  f"{os.path.basename(self.current)} open")

    def save_dialog(self):
        saved = self.session.path("Chosen.brixPulse2")
        original = self.current
        other = self.songs["C"]
        self.session.click(self.frame, SAVE_BUTTON)
        dialog = self.session.wait_window(SAVE_TITLE)
        self.hand_over_while(SAVE_TITLE, other)
        self.session.key(dialog, "ctrl+a")
        self.session.type_text(dialog, saved)
        self.session.key(dialog, "Return")
        self.session.wait_gone(SAVE_TITLE)
        self.open_song(other)
        if not os.path.exists(saved):
            raise Failure("the Save dialog wrote no file")
        if self.first_bar(saved) != self.first_bar(original):
            raise Failure(f"the file saved under the chosen name is not {os.path.basename(original)}")
        print("a song handed over during the Save dialog opened after the open song was saved")

    def tempo_dialog(self, handed, answer, ending):
        """Sets a new tempo in the dialog while a song is handed over; the song the dialog was
        opened for takes the tempo, and the save question then comes for it."""
        edited = self.current
        before = self.start_tempo(edited)
        self.session.click(self.frame, FIRST_BAR_TEMPO)
        dialog = self.session.wait_window(TEMPO_TITLE)
        self.hand_over_while(TEMPO_TITLE, handed)
        self.session.key(dialog, "ctrl+a")
        self.session.type_text(dialog, str(NEW_TEMPO))
        self.session.key(dialog, "Return")
        self.session.wait_gone(TEMPO_TITLE)
        self.session.answer_box(BOX_TITLE, answer)
        if ending == "error":
            self.session.answer_box(OPEN_ERROR_TITLE, "Return")
            # A file that cannot be read leaves the song that was open, under its own name and
            # still unsaved, so Quit asks about it once more.
            self.open_song(edited)
            self.unsaved_at_quit = True
        else:
            self.open_song(handed)
        expected = NEW_TEMPO if answer == "y" else before
        if self.start_tempo(edited) != expected:
            raise Failure(f"{os.path.basename(edited)} starts at {self.start_tempo(edited)} beats per "
                          f"minute, expected {expected}")
        print(f"{os.path.basename(handed)} handed over during the tempo dialog waited for it")

    def second_hand_over_during_question(self):
        self.session.click(self.frame, GRID_STEP)
        first, second = self.songs["B"], self.songs["C"]
        self.session.hand_over(first)
        question = self.session.wait_window(BOX_TITLE)
        self.hand_over_while(BOX_TITLE, second)
        questions = len(self.session.find_windows(BOX_TITLE))
        if questions != 1:
            raise Failure(f"{questions} save questions are open at once")
        self.session.key(question, "n")
        self.open_song(second)
        print("a song handed over during the save question opened after the one it was asked for")


# Each scenario runs in a window of its own, started on song A, so that one fault does not hide
# the others. (name, steps, whether the welcome advice is closed first)
SCENARIOS = (
    ("advice", lambda s: s.advice_open(), False),
    ("save question", lambda s: s.save_question(), True),
    ("save dialog", lambda s: s.save_dialog(), True),
    ("tempo dialog", lambda s: s.tempo_dialog(s.songs["B"], "y", "song"), True),
    ("tempo dialog, failed load", lambda s: s.tempo_dialog(s.songs["broken"], "n", "error"), True),
    ("second song during the save question", lambda s: s.second_hand_over_during_question(), True),
)


def run_scenario(program, folder, steps, close_advice):
    with Session(program) as session:
        songs = {}
        for key, demo in zip("ABC", DEMO_SONGS):
            songs[key] = session.path(f"{key}.brixPulse2")
            shutil.copyfile(os.path.join(folder, demo + ".brixPulse2"), songs[key])
        songs["broken"] = session.path("Broken.brixPulse2")
        with open(songs["broken"], "wb") as file:
            file.write(b"not a song at all")

        session.start(songs["A"])
        scenario = Scenario(session, session.wait_window(caption(songs["A"])), songs)
        if close_advice:
            session.dismiss_advice()
        steps(scenario)
        session.quit(scenario.frame, "n" if scenario.unsaved_at_quit else None)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("songs", help="the folder of the demo songs")
    parser.add_argument("--only", help="run only the scenario of this name")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("no X display; run this under xvfb-run", file=sys.stderr)
        return 2

    failed = 0
    for name, steps, close_advice in SCENARIOS:
        if args.only is not None and name != args.only:
            continue
        print(f"-- {name}")
        try:
            run_scenario(args.program, args.songs, steps, close_advice)
        except Failure as failure:
            print(f"FAILED ({name}): {failure}", file=sys.stderr)
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
