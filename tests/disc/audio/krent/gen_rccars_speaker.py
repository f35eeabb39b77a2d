#!/usr/bin/env python3
"""Writes rccars_speaker.txt beside this file: the race's controller-speaker
bank (sounds 11 to 21 as patches 0 to 10), eleven 30 ms tones from 400 Hz up
in steps of 100 Hz at 32000 samples a second, each fading linearly to silence
over its last 2 ms (64 samples), so it ends without a step. `write_bank` also
writes the other games' speaker banks of such tones.

Run it after changing the numbers here; the output is kept in the tree.
"""

import math
import os

RATE = 32000
LENGTH = 960  # 30 ms
FADE = 64
AMPLITUDE = 8000


def tone(freq):
    out = []
    for n in range(LENGTH):
        w = 1.0 if n < LENGTH - FADE else (LENGTH - 1 - n) / float(FADE - 1)
        out.append(int(round(AMPLITUDE * w * math.sin(2.0 * math.pi * freq * n / RATE))))
    return out


def write_bank(name, header, first, count):
    """Writes `name` beside this file: `count` tones from `first` Hz up in 100 Hz steps."""
    lines = list(header)
    for k in range(count):
        lines += ["patch", "timbre", "  rate %d" % RATE,
                  "  samples " + " ".join(str(v) for v in tone(first + 100 * k))]
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    write_bank("rccars_speaker.txt",
               ["# The race's controller-speaker sounds (11 to 21 as patches 0 to 10):",
                "# eleven 30 ms tones from 400 Hz up in steps of 100 Hz, each fading to",
                "# silence over its last 2 ms (64 samples); written by gen_rccars_speaker.py."], 400, 11)


if __name__ == "__main__":
    main()
