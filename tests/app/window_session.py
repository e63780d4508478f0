#!/usr/bin/env python3
"""Drives the real brixPulse window in an X server the way a user would.

Run it inside an X display (xvfb-run does that). It starts the program with settings, runtime and
home folders of its own, answers the welcome advice, hands the demo song to the running window
through a second start, presses Play, and checks that what reached the sound card (SDL's disk
driver) is the song itself, sample for sample, as the command-line renderer writes it at its exact
length (the first pass starts in silence, whatever rings at the end of the selection). It then
stops and takes a screenshot of the window. A click on the first drum's name opens the sounds
screen, where F7 test-plays the drum's sample, which must reach the sound card unchanged; then the
Quit button ends the program.
"""

import argparse
import os
import struct
import sys
import time
import wave

from brixwindow import (ADVICE_TITLE, CLIENT_SIZE, FIRST_DRUM_NAME, PLAY_BUTTON, Failure, Session,
                        caption, run, run_script, wait_for)

# Seconds of played sound compared with the rendered song.
COMPARED_SECONDS = 2


def read_card_output(path):
    """The disk driver's raw stream: interleaved signed 16-bit little-endian stereo frames."""
    with open(path, "rb") as stream:
        data = stream.read()
    count = len(data) // 2
    return struct.unpack(f"<{count}h", data[: count * 2])


def read_wav(path):
    with wave.open(path, "rb") as file:
        if file.getnchannels() != 2 or file.getsampwidth() != 2 or file.getframerate() != 44100:
            raise Failure(f"{path}: not 16-bit stereo 44100 Hz")
        data = file.readframes(file.getnframes())
    count = len(data) // 2
    return struct.unpack(f"<{count}h", data)


def first_sound(samples):
    for index, value in enumerate(samples):
        if value != 0:
            return index
    return None


def check_played_equals_rendered(card, rendered, frames=COMPARED_SECONDS * 44100):
    start_card = first_sound(card)
    start_rendered = first_sound(rendered)
    if start_card is None:
        raise Failure("nothing but silence reached the sound card")
    if start_card % 2 != start_rendered % 2:
        raise Failure("the played stream starts on the other channel than the rendered song")
    length = frames * 2
    played = card[start_card:start_card + length]
    expected = rendered[start_rendered:start_rendered + length]
    if len(played) < length:
        raise Failure(f"only {len(played) // 2} frames of sound were played, expected {length // 2}")
    for index, (a, b) in enumerate(zip(played, expected)):
        if a != b:
            raise Failure(f"played sample {index} is {a}, the rendered song has {b}")


def write_screenshot(geometry, path, display):
    from PIL import ImageGrab

    x, y, width, height = geometry
    picture = ImageGrab.grab(bbox=(x, y, x + width, y + height), xdisplay=display)
    colours = picture.getcolors(maxcolors=1 << 16)
    if colours is not None and len(colours) < 16:
        raise Failure(f"the window shows only {len(colours)} colours; it was not painted")
    picture.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("song")
    parser.add_argument("--screenshot", help="PNG file for a picture of the window")
    parser.add_argument("--sample", help="the first drum's sample file, to check the sounds screen's test play")
    parser.add_argument("--sounds-screenshot", help="PNG file for a picture of the sounds screen")
    args = parser.parse_args()
    display = os.environ.get("DISPLAY")
    if not display:
        print("no X display; run this under xvfb-run", file=sys.stderr)
        return 2

    with Session(args.program) as session:
        card_file = session.path("card.raw")
        session.env.update({"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": card_file})

        rendered_file = session.path("rendered.wav")
        result = run([args.program, "render", args.song, "-o", rendered_file, "--tail", "cut", "--quiet"],
                     session.env, timeout=120)
        if result.returncode != 0:
            raise Failure(f"rendering the song failed: {result.stderr}")

        session.start()
        frame = session.wait_window(caption(None))
        geometry = session.geometry(frame)
        if geometry[2:] != CLIENT_SIZE:
            raise Failure(f"client area is {geometry[2]} x {geometry[3]}, expected 780 x 538")
        print(f"window \"{caption(None)}\" with a {geometry[2]} x {geometry[3]} client area")

        session.answer_box(ADVICE_TITLE, "Return")
        print("welcome advice shown and closed")

        # A second start hands its song to the window that is already running.
        session.hand_over(args.song)
        frame = session.wait_window(caption(args.song))
        print(f"second start opened \"{caption(args.song)}\" in the running window")

        session.click(frame, PLAY_BUTTON)
        needed = (COMPARED_SECONDS + 1) * 44100 * 4

        def enough_played():
            if not os.path.exists(card_file):
                return False
            card = read_card_output(card_file)
            start = first_sound(card)
            return start is not None and len(card) * 2 - start * 2 >= needed

        wait_for("the song to play", enough_played, timeout=30, alive=session.check_alive)
        session.click(frame, PLAY_BUTTON)
        check_played_equals_rendered(read_card_output(card_file), read_wav(rendered_file))
        print(f"the first {COMPARED_SECONDS} s played equal the rendered song sample for sample")

        if args.screenshot:
            time.sleep(0.5)
            write_screenshot(session.geometry(frame), args.screenshot, display)
            print(f"screenshot written to {args.screenshot}")

        if args.sample:
            session.click(frame, FIRST_DRUM_NAME)
            time.sleep(0.5)
            if args.sounds_screenshot:
                write_screenshot(session.geometry(frame), args.sounds_screenshot, display)
                print(f"sounds screen written to {args.sounds_screenshot}")
            # The test play opens a device of its own, which starts the disk driver's file anew.
            os.remove(card_file)
            session.key(frame, "F7")
            sample = read_wav(args.sample)
            # The sample's own sound, from its first non-zero value to its end.
            frames = (len(sample) - first_sound(sample)) // 2

            def test_play_done():
                if not os.path.exists(card_file):
                    return False
                card = read_card_output(card_file)
                start = first_sound(card)
                return start is not None and len(card) - start >= frames * 2

            wait_for("the test play", test_play_done, timeout=30, alive=session.check_alive)
            check_played_equals_rendered(read_card_output(card_file), sample, frames)
            print("F7 on the sounds screen played the drum's sample unchanged")

        session.quit(frame)
        print("Quit closed the window")
    return 0


if __name__ == "__main__":
    run_script(main)
