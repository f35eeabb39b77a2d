#!/usr/bin/env bash
# Installs what is missing, checks the layering, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer (a compiler warning fails the
# build; through ccache when it is installed), and runs every test through
# CTest, as many at once as there are cores. Prints how long each part took.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/cmake/setup.sh"
python3 "$top/cmake/checklayers.py"
build="${BRISKO_CHECK_DIR:-$top/build-check}"
# No test runs the benchmarks, and they would run uninstrumented: the default
# build compiles them.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISKO_SANITIZE=ON -DBRISKO_WERROR=ON \
  -DBRISKO_BUILD_BENCH=OFF >/dev/null
started=$SECONDS
cmake --build "$build"
echo "build: $((SECONDS - started)) s"
# Every test program and game run ends with a leak check: what a test or the game
# allocated and lost fails its test.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
# A folder that has not run the tests yet starts from the recorded times of the
# long ones, so that they start first (tools/ci/ctest_costs.py --seed).
costs=Testing/Temporary/CTestCostData.txt
if [ ! -f "$costs" ]; then
  mkdir -p Testing/Temporary
  cp "$top/tools/ci/test_costs.txt" "$costs"
fi
set +e
started=$SECONDS
ctest --output-on-failure -j "$(nproc)" "$@" > ctest.log 2>&1
rc=$?
set -e
echo "tests: $((SECONDS - started)) s"
if [ $rc -ne 0 ]; then
  sed -n '/tests passed/,$p' ctest.log
  grep -nE '\*\*\*Failed|\*\*\*Exception|\*\*\*Timeout' ctest.log | head -n 50
else
  grep -E 'tests passed' ctest.log
fi
exit $rc
