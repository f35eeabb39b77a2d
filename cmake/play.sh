#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it. Arguments go to brisko;
# without --disc it runs on the test disc the build made.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/cmake/setup.sh"
build="$top/build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target brisko
exec "$build/brisko" "$@"
