#!/usr/bin/env bash
# Builds and runs every test: through CTest the AddressSanitizer/UBSan build (engine, editor and
# concurrency tests, a bounded fuzzing run of the state reader, the host harness on instrumented
# bundles), the ThreadSanitizer build (state save/restore against processing and automation) and the
# main suite; then the Windows module, cross-built and run under wine (windows/test.sh). Editor tests
# need a display; without one they run in Xvfb. SORVEL_QUICK=1 runs the main suite only. Extra
# arguments go to the main suite's CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
export CCACHE_BASEDIR="$PWD"

in_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

run_preset() {
    local preset=$1; shift
    echo "=== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    in_display ctest --preset "$preset" "$@"
}

if [ "${SORVEL_QUICK:-0}" != 1 ]; then
    run_preset asan
    run_preset tsan
fi
run_preset test "$@"

if [ "${SORVEL_QUICK:-0}" != 1 ]; then
    echo "=== windows"
    windows/test.sh
fi
