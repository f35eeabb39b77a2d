#!/usr/bin/env python3
"""Writes the text sources of the test disc's race track 23 beside this file.

Track 23 (level 1, touring cars; multiplayer rule 0) is a stadium of five
lanes 0.5 m apart round the origin: two straights 4 m long at x = +R and
x = -R, joined by half circles about (0, -2) and (0, 2), lane 0 of radius
R = 4 m. Lane 0 is 8 + 8 pi = 33.13 m long, lane 4 (R = 6 m) 8 + 12 pi =
45.70 m. Point 0 of every lane lies on the +x straight at z = 0, the lanes
run clockwise seen from above as on track 26, so the start line is the x
axis and forward crosses it from +z to -z. Every lane has 60 points spread
evenly over its length.

The first bend's outer lanes (3 and 4) are the track's bad camera area for
the split screen: the built-in camera rows of this track name it.

Run it after changing the numbers here; the outputs are kept in the tree.
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
LANES = 5
POINTS = 60
RADIUS = 4.0
SPACING = 0.5
HALF = 2.0  # half a straight's length


def f(v):
    return ("%.5f" % v).rstrip("0").rstrip(".") if abs(v) > 5e-6 else "0"


def g(v):
    return ("%.4f" % v).rstrip("0").rstrip(".") if abs(v) > 5e-5 else "0"


def write(name, lines):
    with open(os.path.join(HERE, name), "w") as out:
        out.write("\n".join(lines) + "\n")


def stadium(radius, t):
    """The point at a fraction t of a lap of the stadium of this radius."""
    length = 4.0 * HALF + 2.0 * math.pi * radius
    s = (t % 1.0) * length
    bend = math.pi * radius
    if s < HALF:  # the +x straight, from z = 0 towards -z
        return radius, -s
    s -= HALF
    if s < bend:  # the bend about (0, -HALF), through (0, -HALF - R)
        a = -s / radius
        return radius * math.cos(a), -HALF + radius * math.sin(a)
    s -= bend
    if s < 2.0 * HALF:  # the -x straight, towards +z
        return -radius, -HALF + s
    s -= 2.0 * HALF
    if s < bend:  # the bend about (0, HALF), through (0, HALF + R)
        a = -math.pi - s / radius
        return radius * math.cos(a), HALF + radius * math.sin(a)
    s -= bend
    return radius, HALF - s


def lane_radius(lane):
    return RADIUS + SPACING * lane


def markers():
    mid = lane_radius(2)
    lines = ["# Track 23: six progress markers (kind 77, bone index 100) half a",
             "# marker spacing after the start on the middle lane, and six pickups",
             "# (kind 80) whose id is the warning strip shown while a pickup waits there."]
    for m in range(6):
        x, z = stadium(mid, (m + 0.5) / 6.0)
        lines.append("marker 77 100 %d at %s 0 %s" % (m, f(x), f(z)))
    for k in range(6):
        x, z = stadium(lane_radius(k % LANES), (k + 0.25) / 6.0)
        lines.append("marker 80 0 %d at %s 0.1 %s" % (k, f(x), f(z)))
    write("rccartrack23_mkr.txt", lines)


def lanes():
    mid = lane_radius(3.5)
    lines = ["# Track 23's lane-switch zones between lanes 3 and 4: blocked (234) from",
             "# four tenths of the lap, allowed again (134) from six tenths."]
    for code, turns in ((234, 0.4), (134, 0.6)):
        x, z = stadium(mid, turns)
        lines.append("marker 76 %d %d at %s 0 %s" % (code, code, f(x), f(z)))
    write("rccartrack23lanes_mkr.txt", lines)


def strips():
    lines = ["# Track 23's speed strips: two accelerate (>) and one decelerate (<)."]
    for kind, turns in ((62, 0.2), (62, 0.7), (60, 0.45)):
        x, z = stadium(lane_radius(2), turns)
        lines.append("marker %d 0 0 at %s 0 %s" % (kind, f(x), f(z)))
    write("rccartrack23strip_mkr.txt", lines)


def checkpoints():
    lines = ["# Track 23's five lanes, %d points each." % POINTS, "record 1"]
    for lane in range(LANES):
        lines.append("list %d" % lane)
        for j in range(POINTS):
            x, z = stadium(lane_radius(lane), j / float(POINTS))
            lines.append("point %s 0 %s" % (f(x), f(z)))
    write("rccartrack23_cpt.txt", lines)


def scene():
    """Track 23's archives for scenetool: models of flat quads."""
    inner = RADIUS - 0.3
    outer_r = lane_radius(LANES - 1) + 0.3
    wedges = 6
    # The bends' outer corners lie far enough out that the polygon's edges
    # still pass outside the outer lane.
    outer = outer_r / math.cos(math.pi / (2 * wedges))
    lines = ["# Track 23's archives on the test disc: its marker and checkpoint sets",
             "# (written by markerc beside this text in the build), its models and",
             "# textures. Made into the disc by scenetool; the quads are flat Gouraud",
             "# colours: the straights a reddish tarmac, the bends' wedges in turn",
             "# lighter and darker.",
             "",
             "archive data/minigames/rccars/tracks/rccartrack23.viv",
             "text rccartrack23.mkr rccartrack23.mkr",
             "text rccartrack23lanes.mkr rccartrack23lanes.mkr",
             "text rccartrack23strip.mkr rccartrack23strip.mkr",
             "text rccartrack23.cpt rccartrack23.cpt",
             "model rccartrack23.o"]

    def quad(colour, corners):
        return "  quad Gouraud 0 %s  " % colour + "   ".join("%s 0 %s" % (g(x), g(z)) for x, z in corners)

    shape = 0
    # The straights, corners listed as track 26's quads are (face up).
    for sx in (1.0, -1.0):
        lines.append("  group trackShape%d" % shape)
        shape += 1
        a, b = sx * inner, sx * outer_r
        corners = [(a, -HALF), (b, -HALF), (b, HALF), (a, HALF)]
        lines.append(quad("7A5A50FF", corners if sx > 0 else corners[::-1]))
    for cz, start in ((-HALF, 0.0), (HALF, -math.pi)):
        for k in range(wedges):
            a0 = start - math.pi * k / wedges
            a1 = start - math.pi * (k + 1) / wedges
            p = lambda r, a: (r * math.cos(a), cz + r * math.sin(a))
            shade = "5A5A5AFF" if k % 2 == 0 else "6A6A6AFF"
            lines.append("  group trackShape%d" % shape)
            shape += 1
            lines.append(quad(shade, [p(inner, a1), p(outer, a1), p(outer, a0), p(inner, a0)]))
    lines.append("model rccartrack23powerups.o")
    for k in range(6):
        x, z = stadium(lane_radius(k % LANES), (k + 0.25) / 6.0)
        lines.append("  group powerupShape%d" % k)
        lines.append("  quad Gouraud 0 F0D020FF  %s 0.01 %s   %s 0.01 %s   %s 0.01 %s   %s 0.01 %s"
                     % (g(x - 0.2), g(z + 0.2), g(x + 0.2), g(z + 0.2), g(x + 0.2), g(z - 0.2), g(x - 0.2), g(z - 0.2)))
    lines += ["shape rccartrack23.gsh", "  image trck rccartrack23 100", "",
              "archive data/minigames/rccars/tracks/rccartrack23_shadow.viv",
              "model rccartrack23_shadow.o", "  group shadowShape0",
              "  quad Gouraud 0 20202080  -1 0.005 1   1 0.005 1   1 0.005 -1   -1 0.005 -1",
              "shape rccartrack23_shadow.gsh", "  image shdw rccartrack23_shadow 40"]
    write("rccars23_scene.txt", lines)


def collision():
    half_x = lane_radius(LANES - 1) + 1.0
    half_z = HALF + half_x
    write(os.path.join("physics", "rccartrack23.txt"), [
        "# Track 23's collision: the concrete ground under the stadium of lanes (its",
        "# top at y = 0) and a blocking block (\"bloc\") in its middle, off the lanes,",
        "# that throws back a car that reaches it.",
        "world gravity 0 -9.81 0 min -50 -20 -50 max 50 20 50 tolerance 0.1 iterations 4",
        "shape ground box %s 0.5 %s" % (g(half_x), g(half_z)),
        "shape block box 1 0.5 2",
        "system",
        "body rccartrack23|conc shape=ground pos=0,-0.5,0 friction=1",
        "body rccartrack23_block|bloc shape=block pos=0,0.5,0"])


if __name__ == "__main__":
    markers()
    lanes()
    strips()
    checkpoints()
    scene()
    collision()
