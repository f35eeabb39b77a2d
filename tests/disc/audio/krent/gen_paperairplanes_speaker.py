#!/usr/bin/env python3
"""Writes paperairplanes_speaker.txt beside this file: the paper airplanes'
controller-speaker bank (sounds 28 to 33 as patches 0 to 5, the loops 34 to
36 as patches 6 to 8), nine tones like the race's from 450 Hz up in steps of
100 Hz (gen_rccars_speaker.py writes them).

Run it after changing the numbers here; the output is kept in the tree.
"""

from gen_rccars_speaker import write_bank

if __name__ == "__main__":
    write_bank("paperairplanes_speaker.txt",
               ["# The paper airplanes' controller-speaker sounds (28 to 33 as patches 0",
                "# to 5, the loops 34 to 36 as 6 to 8): nine 30 ms tones from 450 Hz up in",
                "# steps of 100 Hz, each fading to silence over its last 2 ms (64 samples);",
                "# written by gen_paperairplanes_speaker.py."], 450, 9)
