#!/usr/bin/env bash
# scripts/package.sh on bad input: a clear message, a non-zero exit, and nothing half-written in the
# output folder.
#   tests/package/package_script_checks.sh PRESET    (a preset whose build already exists)
set -uo pipefail
cd "$(dirname "$0")/../.."
preset=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/support/checks.sh
. tests/support/checks.sh

# Runs the script with the given PATH and output folder; keeps its exit code and messages. Its scratch
# folders go to a folder of this run's own, where other runs' cannot be mistaken for them.
mkdir -p "$work/tmp"
run() { local path=$1; shift; PATH=$path TMPDIR="$work/tmp" scripts/package.sh "$@" >"$work/out.log" 2>"$work/err.log"; echo $? >"$work/code"; }

run "$PATH" --colour red --out "$work/a"
check "an unknown option exits 2" test "$(cat "$work/code")" = 2
check "... saying which option" grep -q "unknown option --colour" "$work/err.log"
check "... and writes nothing" test ! -e "$work/a"

run "$PATH" --preset "../../etc" --out "$work/b"
check "a preset name that is a path is refused" grep -q "not a preset name" "$work/err.log"

# A machine without dpkg-deb: every other program is there.
mkdir -p "$work/bin"
for dir in /usr/local/bin /usr/bin /bin; do
    for program in "$dir"/*; do
        name=$(basename "$program")
        [ "$name" = dpkg-deb ] || [ -e "$work/bin/$name" ] || ln -s "$program" "$work/bin/$name"
    done
done
run "$work/bin" --linux --preset "$preset" --out "$work/c"
check "a missing build tool exits non-zero" test "$(cat "$work/code")" != 0
check "... naming the tool" grep -q "dpkg-deb is missing" "$work/err.log"
check "... and writes nothing" test ! -e "$work/c"

# A tool that fails half-way (the Debian package's last step): nothing reaches the output folder.
mkdir -p "$work/failing"
printf '#!/bin/sh\necho "dpkg-deb: disk full" >&2\nexit 1\n' >"$work/failing/dpkg-deb"
chmod +x "$work/failing/dpkg-deb"
run "$work/failing:$PATH" --linux --preset "$preset" --out "$work/d"
check "a failing step exits non-zero" test "$(cat "$work/code")" != 0
check "... and leaves no file in the output folder" bash -c "[ -z \"\$(ls -A '$work/d' 2>/dev/null)\" ]"
check "... nor its scratch folder" test -z "$(ls -A "$work/tmp")"

checks_summary
