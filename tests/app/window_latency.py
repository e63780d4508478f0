#!/usr/bin/env python3
"""Plays a song in the real window in low-latency mode through SDL's disk driver, in real time,
while the pattern grid is edited again and again, and reports how many blocks reached the sound
card late: the window names the late blocks of each playback on its error output when it ends.

The disk driver takes audio at the pace of a real card, so a render or an edit that holds the
playback thread up for longer than the queue lasts shows as a late block. How many there are
depends on what else the machine does, so the count is a measurement (scripts/measure-latency
gathers it); the script fails on it only when --max-late is given. It always checks that the
window played in the mode set, for the time asked, while the edits were made.
"""

import argparse
import os
import re
import sys
import time

from brixwindow import GRID_STEP, PLAY_BUTTON, Failure, Session, caption, run_script, wait_for

# A second step of the first drum's row, a quarter beat after the first.
SECOND_GRID_STEP = (GRID_STEP[0] + 14, GRID_STEP[1])
SUMMARY = re.compile(r"playback ended: (\d+) late blocks? in ([\d.]+) s \((.*)\)")


def write_settings(session, latency, block):
    """The audio settings, as the window's settings store keeps them."""
    folder = session.path(os.path.join("config", "fernoakhill"))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "brixPulse2.conf"), "w") as settings:
        settings.write("[Audio%20output]\n")
        settings.write(f"Latency=s:{latency}\n")
        settings.write(f"Block%20frames=i:{block}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("song")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--latency", default="low")
    parser.add_argument("--block", type=int, default=256)
    parser.add_argument("--edit-every", type=float, default=0.5, help="seconds between two grid clicks")
    parser.add_argument("--max-late", type=int, help="fail when more blocks than this were late")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("no X display; run this under xvfb-run", file=sys.stderr)
        return 2

    with Session(args.program) as session:
        card_file = session.path("card.raw")
        session.env.update({"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": card_file})
        write_settings(session, args.latency, args.block)

        session.start(args.song)
        frame = session.wait_window(caption(args.song))
        session.dismiss_advice()

        session.click(frame, PLAY_BUTTON)
        wait_for("the sound to start", lambda: os.path.exists(card_file) and os.path.getsize(card_file) > 0,
                 timeout=20, alive=session.check_alive)
        started = time.monotonic()
        edits = 0
        while time.monotonic() - started < args.seconds:
            session.click(frame, GRID_STEP if edits % 2 == 0 else SECOND_GRID_STEP)
            edits += 1
            session.check_alive()
            time.sleep(max(0.0, args.edit_every - 0.2))
        played = os.path.getsize(card_file) / (44100 * 4)
        session.click(frame, PLAY_BUTTON)
        time.sleep(1.0)
        session.quit(frame, save_answer="n")
        output = session.process.stdout.read()
        session.process.stdout.close()
        session.process.stdout = None

        summaries = SUMMARY.findall(output)
        if len(summaries) != 1:
            raise Failure(f"expected one playback summary, the window wrote:\n{output}")
        late, seconds, mode = summaries[0]
        print(f"{edits} grid edits while {played:.1f} s reached the card ({mode}); "
              f"{late} late blocks in {seconds} s of playback")
        if f"{args.latency}" not in mode or (args.latency == "low" and f"{args.block}" not in mode):
            raise Failure(f"the window did not play in the mode set: {mode}")
        if played < args.seconds * 0.9:
            raise Failure(f"only {played:.1f} s reached the card in {args.seconds} s")
        if args.max_late is not None and int(late) > args.max_late:
            raise Failure(f"{late} blocks reached the card late, more than {args.max_late}")
    return 0


if __name__ == "__main__":
    run_script(main)
