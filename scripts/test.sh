#!/usr/bin/env bash
# Builds and runs every test through CTest. Editor tests need a display; without one they run in Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset test >/dev/null
cmake --build --preset test

if [ -n "${DISPLAY:-}" ]; then
    ctest --preset test "$@"
else
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset test "$@"
fi
