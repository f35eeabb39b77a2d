#!/usr/bin/env python3
"""Where a build's time went, from ninja's log of its last build.

    tools/ci/ninja_costs.py BUILD_DIR [--top N]

Prints the summed seconds of every step (on an otherwise idle machine about
the CPU seconds the build needs), then the costliest targets, folders and
translation units. Only the latest entry of each output counts, as ninja
itself keeps it; steps with several outputs count once; outputs the build no
longer has (the log keeps them) are left out.
"""
import argparse
import collections
import os
import re
import subprocess
import sys


def read_log(path):
    steps = {}
    with open(path, encoding="utf-8", errors="replace") as log:
        header = log.readline()
        if not header.startswith("# ninja log"):
            sys.exit(f"{path}: not a ninja log")
        for line in log:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 5:
                continue
            start, end, _, output, command_hash = fields
            # One step with several outputs writes a line for each.
            steps[command_hash, start, end] = (output, (int(end) - int(start)) / 1000.0)
    latest = {}
    for output, seconds in steps.values():
        latest[output] = seconds
    return latest


def target_of(output):
    match = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
    if match:
        return match.group(1)
    return "(links and custom steps)"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--top", type=int, default=15)
    args = parser.parse_args()
    costs = read_log(os.path.join(args.build, ".ninja_log"))
    known = subprocess.run(["ninja", "-C", args.build, "-t", "targets", "all"], capture_output=True,
                           text=True, check=True).stdout
    known = {line.rsplit(":", 1)[0] for line in known.splitlines()}
    costs = {o: s for o, s in costs.items() if o in known}
    total = sum(costs.values())
    objects = {o: s for o, s in costs.items() if o.endswith(".o")}
    print(f"{len(costs)} outputs, {total:.0f} s summed; compiles {len(objects)}, "
          f"{sum(objects.values()):.0f} s; links and custom steps {total - sum(objects.values()):.0f} s")

    def table(title, groups):
        print(f"\n{title}")
        ranked = sorted(groups.items(), key=lambda kv: -kv[1][0])
        for name, (seconds, count) in ranked[:args.top]:
            print(f"  {seconds:8.1f} s {100 * seconds / total:5.1f} %  {count:4d}  {name}")

    by_target = collections.defaultdict(lambda: [0.0, 0])
    by_top = collections.defaultdict(lambda: [0.0, 0])
    for output, seconds in costs.items():
        for groups, key in ((by_target, target_of(output)), (by_top, output.split("/")[0])):
            groups[key][0] += seconds
            groups[key][1] += 1
    table("targets (seconds, share, outputs)", by_target)
    table("top folders (seconds, share, outputs)", by_top)
    print("\ntranslation units")
    for output, seconds in sorted(objects.items(), key=lambda kv: -kv[1])[:args.top]:
        print(f"  {seconds:8.1f} s  {output}")


if __name__ == "__main__":
    main()
