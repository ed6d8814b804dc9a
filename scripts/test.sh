#!/usr/bin/env bash
# Builds and runs every test. Through CTest: the AddressSanitizer/UBSan build (engine, editor and
# concurrency tests, bounded fuzzing runs of the state reader, of host call sequences and of the LV2
# and CLAP entry points) and the ThreadSanitizer build (state save/restore against processing,
# automation and the message thread), both on JUCE 8; the main suite on JUCE 7 and on JUCE 8; and the
# two main builds side by side (the JUCE 8 build's host harness on the JUCE 7 bundles; same audio bits
# and state bytes, editor renders and text widths that agree), and the JUCE 8 build's host harness on the
# sanitizer build's instrumented bundles. Then the Windows module, cross-built on JUCE 7 and run under wine with its installer
# (windows/test.sh); then the Linux packages from the JUCE 8 build, installed and removed on this
# machine (tests/package/deb_checks.sh), and a second packing that must give the same bytes. Editor
# tests need a display; without one they run in Xvfb. SORVEL_QUICK=1 runs the main suite (both JUCE
# versions, side by side) only. Extra arguments go to the main suite's CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
export CCACHE_BASEDIR="$PWD"
# The build folders compile some of the same files the same way (JUCE's juceaide in every JUCE 8
# folder): without the folder in the hash, ccache hands the second and third their objects.
export CCACHE_NOHASHDIR=true
# The compilers stamp the last commit's time where JUCE asks for the build date, so that the same
# commit builds to the same bytes.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

# -noreset: an X server forgets its atoms when its last client leaves; CTest runs each GUI test as a
# process of its own, and one that connects while the server resets can find the window manager's atoms
# gone (the host harness creates them, see tests/support/BareXServer.h).
in_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; fi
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
run_preset test-juce7 "$@"
run_preset test "$@"
echo "=== side-by-side"
in_display ctest --preset side-by-side
if [ "${SORVEL_QUICK:-0}" != 1 ]; then
    echo "=== instrumented"
    in_display ctest --preset instrumented
fi

if [ "${SORVEL_QUICK:-0}" != 1 ]; then
    echo "=== windows"
    windows/test.sh

    echo "=== packages"
    # The Linux packages from the test build (nothing is compiled again), proven by installing them;
    # then everything packed a second time from the same commit must come out byte for byte the same.
    scripts/package.sh --preset test --linux
    version=$(sed -n 's/^version=//p' build/test/packaging/package.env)
    tests/package/deb_checks.sh "dist/sorvel_${version}_amd64.deb" build/test
    tests/package/package_script_checks.sh test
    tests/package/macos_recipe_checks.sh build/test
    rm -rf build/package-again
    scripts/package.sh --preset test --out build/package-again >/dev/null
    (cd build/package-again && sha256sum -- *) | tee build/package-again.sha256
    (cd dist && sha256sum -c ../build/package-again.sha256)
fi
