#!/usr/bin/env bash
# The Windows x64 VST3, built from this source with Debian's mingw-w64 and proven under wine:
#   1. builds build/windows-cross/.../Sorvel.vst3/Contents/x86_64-win/Sorvel.vst3 (Release),
#   2. checks the DLL's exports and imports,
#   3. runs our Windows VST3 host (windows/host) on it under wine, against what the Linux build of the
#      same source produces (windows/reference),
#   4. runs the main test suite, cross-built with it, under wine (CTest, through windows/wine-run.sh),
#      the CLAP host harness on the cross-built Sorvel.clap among it.
# Installs what it needs on Debian 12. Runs in Xvfb when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh mingw-w64 libz-mingw-w64-dev dpkg-dev nsis python3 unzip file
# wine comes with its recommended packages (fonts, graphics libraries), as on a desktop.
scripts/install-packages.sh --with-recommends wine wine64
export CCACHE_BASEDIR="$PWD"
# The compilers stamp the last commit's time where JUCE asks for the build date, so that the same
# commit builds to the same bytes.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

windows/build-deps.sh build/windows-deps
cmake --preset windows-cross >/dev/null
cmake --build --preset windows-cross
module=build/windows-cross/Sorvel_artefacts/Release/VST3/Sorvel.vst3/Contents/x86_64-win/Sorvel.vst3
host=build/windows-cross/windows/host/sorvel_vst3_host.exe

# What the Linux build produces for the same input and settings.
[ -d build/test ] || cmake --preset test >/dev/null
cmake --build --preset test --target sorvel_windows_reference >/dev/null
reference=build/windows-reference
build/test/windows/reference/sorvel_windows_reference "$reference"

# shellcheck source=tests/support/checks.sh
. tests/support/checks.sh

echo "== the DLL ($(stat -c %s "$module") bytes)"
dump=$(x86_64-w64-mingw32-objdump -p "$module")
# One row an export, "[   0] Name" (binutils 2.44 adds the ordinal base, a hint and a heading row).
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next } table && NF == 0 { exit }
               table && /^[[:space:]]*\[ *[0-9]+\]/ { print $NF }' <<<"$dump" | sort | tr '\n' ' ')
echo "exports: $exports"
check "exports exactly GetPluginFactory, InitDll and ExitDll" test "$exports" = "ExitDll GetPluginFactory InitDll "
check "imports Windows system DLLs only" windows/module-imports.sh "$module"
clap=build/windows-cross/Sorvel_artefacts/Release/CLAP/Sorvel.clap
clap_dump=$(x86_64-w64-mingw32-objdump -p "$clap")
clap_exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next } table && NF == 0 { exit }
               table && /^[[:space:]]*\[ *[0-9]+\]/ { print $NF }' <<<"$clap_dump" | tr '\n' ' ')
check "the CLAP DLL ($(stat -c %s "$clap") bytes) exports exactly clap_entry" test "$clap_exports" = "clap_entry "
check "... and imports Windows system DLLs only" windows/module-imports.sh "$clap"

echo "== our VST3 host under wine"
export module host reference WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d /tmp/sorvel-wine.XXXXXX)
run_host() {
    wine "$host" "Z:$(realpath "$module")" "Z:$(realpath "$reference")" | tr -d '\r' | tee "$WINEPREFIX/host.log"
    wineserver -w || true
}
if [ -n "${DISPLAY:-}" ]; then run_host; else xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -f run_host); run_host"; fi || true
host_summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$WINEPREFIX/host.log" || echo "no summary")
check "the host's checks ($host_summary)" grep -qE '^[0-9]+ passed, 0 failed$' "$WINEPREFIX/host.log"

echo "== the main suite under wine (CTest preset windows-cross)"
# The engine, parameter, state, editor, real-time, concurrency and host-harness tests, cross-built with
# the module; what only Linux can run is listed as left out, with the reason.
run_suite() {
    wineserver -p 2>/dev/null || true # one wine server for the whole run
    local code=0
    ctest --preset windows-cross || code=$?
    wineserver -k 2>/dev/null || true
    return "$code"
}
suite=0
if [ -n "${DISPLAY:-}" ]; then run_suite; else xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -f run_suite); run_suite"; fi || suite=$?
echo "Left out on Windows:"
sed 's/^/  /' build/windows-cross/tests/left-out.txt
check "the main suite under wine" test "$suite" = 0

rm -rf "$WINEPREFIX"
echo "$passed passed, $failed failed"

echo "== the installer and the zip, under wine"
scripts/package.sh --windows --out dist
windows/installer-checks.sh
[ "$failed" -eq 0 ]
