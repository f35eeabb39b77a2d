#!/usr/bin/env bash
# Remakes the scenarios' records (tests/scenarios/*/records/*.txt): builds the
# default build and runs its scenario tests with BRISKO_REMAKE_RECORDS set, so
# that each check writes the sums of its run instead of comparing them. As with
# goldens, remake them only for a change that is meant to move what a scenario
# shows or prints, and look at the frames that moved before committing.
#   tools/ci/remake_records.sh [ctest arguments, e.g. -R scenario_wallball -j4]
# BRISKO_BUILD_DIR names another default build folder than build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build="${BRISKO_BUILD_DIR:-$top/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# The sanitized build must repeat the default build's runs, not make them.
if grep -q '^BRISKO_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "$build is a sanitizer build; the records come from the default build" >&2
  exit 1
fi
cmake --build "$build"
if [ $# -eq 0 ]; then
  set -- -j "$(nproc)"
fi
BRISKO_REMAKE_RECORDS=1 ctest --test-dir "$build" -R 'scenario' --output-on-failure "$@"
git -C "$top" status --short -- tests/scenarios
