#!/usr/bin/env bash
# Runs a cross-built Windows program under wine: the Windows cross build's CTest emulator.
#   windows/wine-run.sh PROGRAM.exe [ARGUMENT...]
# Quiet (no wine debug channels, no Mono or Gecko installer prompts), in the wine prefix named by
# WINEPREFIX (windows/test.sh makes one per run), else in the build's own. Windows programs end their
# lines with CR LF; the CRs are taken out of standard output so that CTest reads test lists and
# results as it reads a native program's. The program's exit code is kept. Its output goes through
# files, not the caller's pipes: the wine services that the first program of a prefix starts inherit
# its standard streams and outlive it, and a pipe's reader would wait for them.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ -z "${WINEPREFIX:-}" ]; then
    WINEPREFIX="$(cd "$(dirname "$0")/.." && pwd)/build/windows-cross/wine-prefix"
    export WINEPREFIX
fi
output=$(mktemp "${TMPDIR:-/tmp}/sorvel-wine-output.XXXXXX")
errors=$(mktemp "${TMPDIR:-/tmp}/sorvel-wine-errors.XXXXXX")
trap 'rm -f "$output" "$errors"' EXIT
code=0
wine "$@" </dev/null >"$output" 2>"$errors" || code=$?
tr -d '\r' <"$output"
tr -d '\r' <"$errors" >&2
exit "$code"
