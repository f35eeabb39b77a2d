#!/usr/bin/env python3
"""Which tests a CTest run waited for, from its console output.

    ctest ... | tee ctest.log; tools/ci/ctest_costs.py ctest.log [--top N]

Prints the run's wall time, the tests' summed seconds, the longest tests and
each one's share of the wall time (a test longer than a tenth of it keeps
cores idle at the end of a parallel run on few cores).

    tools/ci/ctest_costs.py ctest.log --seed tools/ci/test_costs.txt [--min S]

writes the tests of S seconds or more (default 2) in CTest's cost-data form:
cmake/check.sh gives a build folder without cost data of its own this file,
so that a fresh clone's run starts its long tests first, as CTest does once
it has timed them (a test's COST property, as the scenario runs have, wins).
"""
import argparse
import re
import sys

LINE = re.compile(r"Test\s+#\d+: (\S+) \.*\s*(?:\*\*\*)?(\w+)?.*?([0-9.]+) sec")
TOTAL = re.compile(r"Total Test time \(real\) =\s*([0-9.]+) sec")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("--top", type=int, default=15)
    parser.add_argument("--seed")
    parser.add_argument("--min", type=float, default=2.0)
    args = parser.parse_args()
    times = {}
    wall = None
    with open(args.log, encoding="utf-8", errors="replace") as log:
        for line in log:
            match = LINE.search(line)
            if match:
                times[match.group(1)] = float(match.group(3))
            total = TOTAL.search(line)
            if total:
                wall = float(total.group(1))
    if not times:
        sys.exit(f"{args.log}: no test times")
    if args.seed:
        with open(args.seed, "w", encoding="utf-8") as seed:
            for name, seconds in sorted(times.items(), key=lambda kv: -kv[1]):
                if seconds >= args.min:
                    seed.write(f"{name} 1 {seconds:.1f}\n")
            seed.write("---\n")
        return
    summed = sum(times.values())
    print(f"{len(times)} tests, {summed:.0f} s summed" + (f", {wall:.0f} s wall" if wall else ""))
    for name, seconds in sorted(times.items(), key=lambda kv: -kv[1])[:args.top]:
        share = f"{100 * seconds / wall:5.1f} % of the wall time" if wall else ""
        print(f"  {seconds:8.1f} s  {100 * seconds / summed:5.1f} % of the sum  {share}  {name}")


if __name__ == "__main__":
    main()
