#!/usr/bin/env python3
"""Writes the text sources of the test disc's race track 26 beside this file.

Track 26 (level 0, buggies) is a ring of four lanes, 0.5 m apart (lane 0 of
radius 8 m, 48 points a lane), around the origin; point 0 of every lane lies
on +x and the lanes run clockwise seen from above, so the start line is the x
axis and forward crosses it from +z to -z. Lane switches need the neighbour
lane within 0.75 m, which is why the lanes are closer than a metre.

Run it after changing the numbers here; the outputs are kept in the tree.
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
LANES = 4
POINTS = 48
RADIUS = 8.0
SPACING = 0.5


def ring(radius, turns):
    """The point at a fraction of a turn round the ring, clockwise from +x."""
    a = -2.0 * math.pi * turns
    return radius * math.cos(a), radius * math.sin(a)


def f(v):
    return ("%.5f" % v).rstrip("0").rstrip(".") if abs(v) > 5e-6 else "0"


def write(name, lines):
    with open(os.path.join(HERE, name), "w") as out:
        out.write("\n".join(lines) + "\n")


def markers():
    mid = RADIUS + SPACING * (LANES - 1) / 2.0
    lines = ["# Track 26: eight progress markers (kind 77, bone index 100) half a",
             "# marker spacing after the start, and six pickups (kind 80) whose id is",
             "# the warning strip shown while a pickup waits there."]
    for m in range(8):
        x, z = ring(mid, (m + 0.5) / 8.0)
        lines.append("marker 77 100 %d at %s 0 %s" % (m, f(x), f(z)))
    for k in range(6):
        x, z = ring(RADIUS + SPACING * (k % LANES), (k + 0.25) / 6.0)
        lines.append("marker 80 0 %d at %s 0.1 %s" % (k, f(x), f(z)))
    write("rccartrack26_mkr.txt", lines)


def lanes():
    mid = RADIUS + SPACING * 1.5
    lines = ["# Track 26's lane-switch zones between lanes 1 and 2: blocked (212) from",
             "# three tenths of the lap, allowed again (112) from 55 hundredths."]
    for code, turns in ((212, 0.3), (112, 0.55)):
        x, z = ring(mid, turns)
        lines.append("marker 76 %d %d at %s 0 %s" % (code, code, f(x), f(z)))
    write("rccartrack26lanes_mkr.txt", lines)


def strips():
    lines = ["# Track 26's speed strips: two accelerate (>) and one decelerate (<)."]
    for kind, turns in ((62, 0.15), (62, 0.65), (60, 0.4)):
        x, z = ring(RADIUS + SPACING, turns)
        lines.append("marker %d 0 0 at %s 0 %s" % (kind, f(x), f(z)))
    write("rccartrack26strip_mkr.txt", lines)


def checkpoints():
    lines = ["# Track 26's four lanes, %d points each." % POINTS, "record 1"]
    for lane in range(LANES):
        lines.append("list %d" % lane)
        for j in range(POINTS):
            x, z = ring(RADIUS + SPACING * lane, j / float(POINTS))
            lines.append("point %s 0 %s" % (f(x), f(z)))
    write("rccartrack26_cpt.txt", lines)


def scene():
    """The race's archives for scenetool: models of flat quads."""
    # The octagon's outer corners lie far enough out that its straight edges
    # still pass outside the outer lane and its pickups.
    inner, outer = RADIUS - 0.3, (RADIUS + SPACING * (LANES - 1) + 0.3) / math.cos(math.pi / 8)
    g = lambda v: ("%.4f" % v).rstrip("0").rstrip(".") if abs(v) > 5e-5 else "0"
    lines = ["# The race's archives on the test disc: track 26 (its marker and checkpoint",
             "# sets written by markerc beside this text in the build, its models and",
             "# textures) and the common race archive of car and powerup models. Made",
             "# into the disc by scenetool; the quads are flat Gouraud colours.",
             "",
             "archive data/minigames/rccars/tracks/rccartrack26.viv",
             "text rccartrack26.mkr rccartrack26.mkr",
             "text rccartrack26lanes.mkr rccartrack26lanes.mkr",
             "text rccartrack26strip.mkr rccartrack26strip.mkr",
             "text rccartrack26.cpt rccartrack26.cpt",
             "model rccartrack26.o"]
    for k in range(8):
        a0, a1 = k / 8.0, (k + 1) / 8.0
        x0, z0 = ring(inner, a0)
        x1, z1 = ring(outer, a0)
        x2, z2 = ring(outer, a1)
        x3, z3 = ring(inner, a1)
        shade = "5A5A5AFF" if k % 2 == 0 else "6A6A6AFF"
        lines.append("  group trackShape%d" % k)
        lines.append("  quad Gouraud 0 %s  %s 0 %s   %s 0 %s   %s 0 %s   %s 0 %s"
                     % (shade, g(x3), g(z3), g(x2), g(z2), g(x1), g(z1), g(x0), g(z0)))
    lines.append("model rccartrack26powerups.o")
    for k in range(6):
        x, z = ring(RADIUS + SPACING * (k % LANES), (k + 0.25) / 6.0)
        lines.append("  group powerupShape%d" % k)
        lines.append("  quad Gouraud 0 F0D020FF  %s 0.01 %s   %s 0.01 %s   %s 0.01 %s   %s 0.01 %s"
                     % (g(x - 0.2), g(z + 0.2), g(x + 0.2), g(z + 0.2), g(x + 0.2), g(z - 0.2), g(x - 0.2), g(z - 0.2)))
    lines += ["shape rccartrack26.gsh", "  image trck rccartrack26 120", "",
              "archive data/minigames/rccars/tracks/rccartrack26_shadow.viv",
              "model rccartrack26_shadow.o", "  group shadowShape0",
              "  quad Gouraud 0 20202080  -1 0.005 1   1 0.005 1   1 0.005 -1   -1 0.005 -1",
              "shape rccartrack26_shadow.gsh", "  image shdw rccartrack26_shadow 40", "",
              "archive data/minigames/rccars/rccars.viv", "shape rccar.gsh"]
    for base, short in (("rc_bodyTextures_P1", "bt"), ("rc_mainbody_blue", "mb"), ("rc_spoiler", "sp")):
        for v in range(5):
            lines.append("  image %s%02d %s_v%d %d" % (short, v, base, v, 60 + 30 * v))

    def box(name, w, d, groups, both_sides=False):
        """A back and a top quad per group; a car body's face both ways."""
        out = ["model %s" % name]
        for group, colour, y, h in groups:
            out.append("  group %s" % group)
            for quad in (((-w, y, d), (w, y, d), (w, y + h, d), (-w, y + h, d)),
                         ((-w, y + h, d), (w, y + h, d), (w, y + h, -d), (-w, y + h, -d))):
                for corners in ((quad, quad[::-1]) if both_sides else (quad,)):
                    out.append("  quad Gouraud 0 %s  " % colour
                               + "   ".join("%s %s %s" % (g(a), g(b), g(c)) for a, b, c in corners))
        return out

    spoilers = [("spoiler_stockShape", "303030FF", 0.1, 0.04), ("spoiler_upgradeShape", "E03020FF", 0.1, 0.06)]
    lines += box("rc_buggybody.o", 0.13, 0.11, [("body", "2050E0FF", 0.0, 0.1)] + spoilers, True)
    lines += box("rc_touringbody.o", 0.2, 0.12, [("body", "E0E0E0FF", 0.0, 0.1)] + spoilers, True)
    lines += ["model body_shadow.o", "  group shadow",
              "  quad Gouraud 0 00000080  -0.15 0.005 0.12   0.15 0.005 0.12   0.15 0.005 -0.12   -0.15 0.005 -0.12"]
    for name, colour, w in (("rc_buggywheel", "101010FF", 0.06), ("rc_touringwheel", "202020FF", 0.06),
                            ("rc_firecracker", "D02020FF", 0.04), ("rc_thumb_tac", "C0C0C0FF", 0.05),
                            ("rc_powerup", "F0D020FF", 0.1), ("garbagecan", "708070FF", 0.2)):
        lines += box(name + ".o", w, w / 2, [("body", colour, 0.0, 2 * w)])
        lines += ["shape %s.gsh" % name, "  image %s %s 150" % (name.replace("rc_", "")[:4], name)]
    write("rccars_scene.txt", lines)


if __name__ == "__main__":
    markers()
    lanes()
    strips()
    checkpoints()
    scene()
