#!/usr/bin/env python3
"""Unsaved work survives a crash: the real window in an X server, killed and started again.

Run it inside an X display (xvfb-run does that). The program runs with settings, state and home
folders of its own and an autosave interval of one second. Each scenario edits a song, waits for
the autosave copy, kills the window with SIGKILL and starts it again:

- with no song named: Yes brings the work back under the name of the song it was done on, marked
  unsaved; the copy stays until the work is saved, and Ctrl+S writes the edit into that song's own
  file. Work that never had a file comes back untitled and is saved through the Save dialog;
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
import sys
import time

from brixwindow import (BOX_TITLE, GRID_STEP, QUIT_BUTTON, SAVE_TITLE, Failure, Session, caption, run,
                        run_script, wait_for)

RECOVERY_TITLE = "Autosaved file available"
RECOVERED_FIRST_TITLE = "Autosaved work recovered"


class RecoverySession(Session):
    """A session whose windows autosave every second into a state folder of its own, and which may
    run several windows at once and kill them."""

    def __init__(self, program):
        super().__init__(program)
        self.env["XDG_STATE_HOME"] = self.path("state")
        self.copies_folder = os.path.join(self.path("state"), "brixpulse")
        settings = os.path.join(self.path("config"), "fernoakhill")
        os.makedirs(settings)
        # Autosave every second, and the welcome advice already seen.
        with open(os.path.join(settings, "brixPulse2.conf"), "w") as conf:
            conf.write("[Autosave]\nInterval=i:1\n\n[One-shot%20information]\n61224=i:1\n")
        self.processes = []

    def __exit__(self, *exc):
        for process in self.processes:
            if process is not self.process and process.poll() is None:
                process.kill()
                process.wait()
        return super().__exit__(*exc)

    def start(self, *args):
        process = super().start(*args)
        self.processes.append(process)
        return process

    def owned_window(self, title, process):
        """A visible window with this title that belongs to the process."""
        # A search by process alone also finds windows of the program that nobody sees.
        owned = set(run(["xdotool", "search", "--pid", str(process.pid)], self.env).stdout.split())
        # A song's title carries a "*" while it has unsaved changes; either form is the window.
        visible = self.find_windows(title)
        found = [window for window in visible if window in owned]
        return found[0] if found else None

    def wait_owned(self, title, process, timeout=20.0):
        return wait_for(f'the window "{title}" of process {process.pid}',
                        lambda: self.owned_window(title, process), timeout)

    def copies(self):
        return sorted(glob.glob(os.path.join(self.copies_folder, "autosave-*.brixPulse2")))

    def sound_of(self, song):
        """The song as the renderer writes it: a grid edit changes what is heard."""
        output = self.path("rendered.wav")
        result = run([self.program, "render", song, "-o", output, "--quiet"], self.env, timeout=120)
        if result.returncode != 0:
            raise Failure(f"rendering {song} failed: {result.stderr}")
        with open(output, "rb") as rendered:
            return rendered.read()


def edit_and_wait_for_copy(session, frame, known_copies):
    """One grid click, then the autosave copy that holds it."""
    session.click(frame, GRID_STEP)

    def new_copy():
        fresh = [c for c in session.copies() if c not in known_copies and os.path.getsize(c) > 0]
        return fresh[0] if fresh else None

    copy = wait_for("the autosave copy", new_copy, timeout=15)
    # One more tick, so that the copy surely holds the edit and not a moment before it.
    time.sleep(1.5)
    return copy


def crash(process):
    process.send_signal(signal.SIGKILL)
    process.wait(timeout=10)


def answer(session, title, key, process):
    box = session.wait_owned(title, process)
    session.key(box, key)
    wait_for(f'the box "{title}" to close', lambda: session.owned_window(title, process) is None)


def save_as(session, frame, path):
    """Ctrl+F4 on unnamed work opens the save dialog; the name is typed and confirmed."""
    session.key(frame, "ctrl+F4")
    dialog = session.wait_window(SAVE_TITLE)
    session.key(dialog, "ctrl+a")
    session.type_text(dialog, path)
    session.key(dialog, "Return")
    wait_for(f"{path} to be written", lambda: os.path.exists(path))
    session.wait_gone(SAVE_TITLE)


def quit_window(session, process, frame, save_answer=None):
    session.click(frame, QUIT_BUTTON)
    if save_answer is not None:
        answer(session, BOX_TITLE, save_answer, process)
    status = process.wait(timeout=20)
    if status != 0:
        raise Failure(f"the window ended with status {status}")


def recovery_without_a_song(session, song):
    original = session.sound_of(song)
    process = session.start(song)
    frame = session.wait_window(caption(song))
    copy = edit_and_wait_for_copy(session, frame, [])
    crash(process)
    if copy not in session.copies():
        raise Failure("the copy did not survive the crash")

    process = session.start()
    answer(session, RECOVERY_TITLE, "alt+y", process)
    # The work keeps its song's name, with the mark of unsaved changes.
    frame = session.wait_owned(caption(song, modified=True), process)
    if session.find_window(caption(song, modified=True), exact=True) is None:
        raise Failure("the recovered work is not marked unsaved")
    time.sleep(1.5)
    if copy not in session.copies():
        raise Failure("the recovered copy was deleted before its work was saved")
    if session.sound_of(song) != original:
        raise Failure("the song's file changed before the recovered work was saved")
    session.key(frame, "ctrl+s")
    wait_for("Ctrl+S to write the recovered work into its song", lambda: session.sound_of(song) != original,
             timeout=30)
    session.wait_window(caption(song), exact=True)
    wait_for("the copy to go once the work is saved", lambda: not session.copies())
    quit_window(session, process, frame)
    print("no song named: Yes brought the work back under its song's name; Ctrl+S wrote it there")

    # Work that never had a file comes back untitled, and the Save dialog names it.
    process = session.start()
    frame = session.wait_owned(caption(None), process)
    copy = edit_and_wait_for_copy(session, frame, [])
    crash(process)
    process = session.start()
    answer(session, RECOVERY_TITLE, "alt+y", process)
    frame = session.wait_owned(caption(None), process)
    saved = session.path("recovered.brixPulse2")
    save_as(session, frame, saved)
    session.wait_owned(caption(saved), process)
    wait_for("the copy to go once the work is saved", lambda: not session.copies())
    quit_window(session, process, frame)
    print("no song named, untitled work: Yes brought it back untitled; the Save dialog saved it")


def recovery_with_a_song(session, song, other):
    original = session.sound_of(song)
    for reply in ("alt+y", "alt+n"):
        process = session.start(song)
        frame = session.wait_owned(caption(song), process)
        copy = edit_and_wait_for_copy(session, frame, [])
        crash(process)

        process = session.start(other)
        answer(session, RECOVERY_TITLE, reply, process)
        if reply == "alt+y":
            answer(session, RECOVERED_FIRST_TITLE, "Return", process)
            frame = session.wait_owned(caption(song), process)
            if session.owned_window(caption(other), process):
                raise Failure("the named song replaced the recovered work")
            if copy not in session.copies():
                raise Failure("the recovered copy is gone though nothing was saved")
            session.key(frame, "ctrl+s")
            wait_for("Ctrl+S to write the recovered work into its song",
                     lambda: session.sound_of(song) != original, timeout=30)
            wait_for("the copy to go once the work is saved", lambda: not session.copies())
            quit_window(session, process, frame)
            print("song named, Yes: the recovered work was shown and the song waited")
        else:
            frame = session.wait_owned(caption(other), process)
            if session.copies():
                raise Failure("No left the copy behind")
            quit_window(session, process, frame)
            print("song named, No: the copy went and the named song opened")


def two_windows(session, song):
    first = session.start(song)
    first_frame = session.wait_owned(caption(song), first)
    first_copy = edit_and_wait_for_copy(session, first_frame, [])

    # Without a song named, a second start runs a window of its own.
    second = session.start()
    second_frame = session.wait_owned(caption(None), second)
    time.sleep(1.0)
    if session.find_window(RECOVERY_TITLE):
        raise Failure("the second window offered the first one's live copy")
    second_copy = edit_and_wait_for_copy(session, second_frame, [first_copy])
    if first_copy not in session.copies():
        raise Failure("the second window's autosave took the first one's copy")

    quit_window(session, second, second_frame, save_answer="alt+n")
    if second_copy in session.copies():
        raise Failure("quitting the second window left its copy")
    if first_copy not in session.copies():
        raise Failure("quitting the second window deleted the first one's copy")

    crash(first)
    third = session.start()
    answer(session, RECOVERY_TITLE, "alt+n", third)
    session.wait_owned(caption(None), third)
    if session.copies():
        raise Failure("the crashed window's copy was not the one offered")
    frame = session.owned_window(caption(None), third)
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

    with RecoverySession(args.program) as session:
        song = session.path("Groove.brixPulse2")
        other = session.path("Other.brixPulse2")
        shutil.copy(args.song, song)
        shutil.copy(args.other_song, other)
        recovery_without_a_song(session, song)
        recovery_with_a_song(session, song, other)
        two_windows(session, song)
    return 0


if __name__ == "__main__":
    run_script(main)
