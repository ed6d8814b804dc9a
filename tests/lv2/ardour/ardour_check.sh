#!/usr/bin/env bash
# A manual check of Sorvel's LV2 in Ardour (not part of the test command: Ardour is a large install).
# Needs Debian's ardour package (Debian 12: Ardour 7.3, ardour7-lua; Debian 13: Ardour 8, ardour8-lua).
#   ardour_check.sh BUNDLE [BUNDLE_1_1_0]
# With 1.1.0's bundle it also makes a project with it (its plug-in state replaced by the state 1.1.0
# saved in tests/lv2/state-saved-with-1.1.0.ttl) and opens that project with BUNDLE.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bundle=$(realpath "$1") old=${2:+$(realpath "$2")}
lua=$(command -v ardour8-lua || command -v ardour7-lua)
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
export HOME=$work/home
ardour() { LV2_PATH=$1 "$lua" "$here/session.lua" "${@:2}" 2>&1 | grep -E '^(listed|loaded|controls|cutoff lane)'; }
saved_state() { # the plug-in's own state in a session's newest plug-in state, decoded from JUCE's base 64
    python3 - "$(find "$1/plugins" -name state.ttl | sort | tail -1)" <<'PY'
import re, sys
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
size, chars = re.search(r'StateString> "([^"]*)"', open(sys.argv[1]).read()).group(1).split(".", 1)
value = sum(table.index(c) << (6 * i) for i, c in enumerate(chars))
xml = value.to_bytes(len(chars), "little")[8:int(size)].decode()
print("plug-in state:", ", ".join(f"{k} {v}" for k, v in re.findall(r'id="(\w+)" value="([^"]*)"', xml)))
PY
}
dir=$(dirname "$bundle")
echo "== $("$lua" --version 2>&1 | head -1)"
echo "== a new session"
# The output in dB; the space keeps ardour-lua from reading "-12" as an option of its own.
ardour "$dir" create "$work/new" new https://quillane.audio/plugins/sorvel/2 2500 " -12"
echo "== reopened"
ardour "$dir" reload "$work/new" new
saved_state "$work/new"
if [ -n "$old" ]; then
    echo "== a project made with 1.1.0"
    ardour "$(dirname "$old")" create "$work/old" old https://quillane.audio/plugins/sorvel
    state=$(find "$work/old/plugins" -name state.ttl)
    saved=$(grep -o 'StateString> "[^"]*"' "$here/../state-saved-with-1.1.0.ttl")
    sed -i "s|StateString> \"[^\"]*\"|$saved|" "$state"
    saved_state "$work/old"
    echo "== opened with $bundle"
    ardour "$dir" reload "$work/old" old
    saved_state "$work/old"
    # Ardour writes the plug-in's state again only when it differs from the state it restored.
    echo "plug-in states saved: $(ls "$(dirname "$state")/..")"
fi
