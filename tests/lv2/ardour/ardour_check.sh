#!/usr/bin/env bash
# A manual check of Sorvel's LV2 in Ardour (not part of the test command: Ardour is a large install).
# Needs Debian's ardour package (Debian 12: Ardour 7.3; Debian 13: Ardour 8) and python3-numpy.
#   ardour_check.sh [--1.2.0 BUNDLE] [--1.1.0 BUNDLE] BUNDLE
# A new session with BUNDLE: the controls after insert, after running, after a reload, what the session
# saved, and what the output control plays set to levels at and below its floor. With 1.2.0's bundle: a
# project made with it (settings of its own) opened with BUNDLE, and the two exports compared. A project
# of 1.1's plug-in, made with 1.1.0's bundle or else with BUNDLE's own "Sorvel (1.1 projects)", its
# plug-in state replaced by the state 1.1.0 saved (tests/lv2/state-saved-with-1.1.0.ttl), opened with BUNDLE.
set -euo pipefail
v120="" v110=""
while [ $# -gt 1 ]; do
    case $1 in
        --1.2.0) v120=$2 ;;
        --1.1.0) v110=$2 ;;
        *) echo "usage: $0 [--1.2.0 BUNDLE] [--1.1.0 BUNDLE] BUNDLE" >&2; exit 2 ;;
    esac
    shift 2
done
# shellcheck source=tests/lv2/ardour/common.sh
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
bundle=$1
saved() { "$python" "$here/saved.py" "$@"; }
echo "== $("$lua" --version 2>&1 | head -1)"

echo "== a new session"
use_bundle "$bundle"
ardour session.lua create "$work/new" new LV2 https://quillane.audio/plugins/sorvel/2 0=2500 3=-12
saved "$work/new" new
echo "== reopened"
ardour session.lua reload "$work/new" new
saved "$work/new" new

echo "== the output control at and below its floor (the tone played through, cutoff 2500 Hz)"
fill_tone "$work/new"
levels=(0 -40 -40.05 -40.1 -50 -60)
ardour session.lua values "$work/new" new "${levels[@]/#/3=}"
exports=()
for level in "${levels[@]}"; do
    export_snapshot "$work/new" "3=$level" "$work/output $level dB.wav"
    exports+=("$work/output $level dB.wav")
done
"$python" "$here/audio.py" levels "${exports[@]}"

if [ -n "$v120" ]; then
    echo "== a project made with 1.2.0 ($v120)"
    use_bundle "$v120"
    ardour session.lua create "$work/v120" v120 LV2 https://quillane.audio/plugins/sorvel/2 0=2500 1=2.5 2=70 3=-12
    fill_tone "$work/v120"
    saved "$work/v120" v120
    export_snapshot "$work/v120" v120 "$work/played by 1.2.0.wav"
    echo "== opened with $bundle"
    use_bundle "$bundle"
    ardour session.lua reload "$work/v120" v120
    saved "$work/v120" v120
    export_snapshot "$work/v120" v120 "$work/played by this build.wav"
    echo -n "the exports of 1.2.0 and of this build: "
    "$python" "$here/audio.py" compare "$work/played by 1.2.0.wav" "$work/played by this build.wav"
fi

# Without 1.1.0's bundle the project is made by this build's "Sorvel (1.1 projects)", 1.1's URI and ports.
echo "== a project of 1.1's plug-in, made with ${v110:-this build}, holding the state 1.1.0 saved"
use_bundle "${v110:-$bundle}"
ardour session.lua create "$work/old" old LV2 https://quillane.audio/plugins/sorvel
state=$(find "$work/old/plugins" -name state.ttl)
saved_state=$(grep -o 'StateString> "[^"]*"' "$here/../state-saved-with-1.1.0.ttl")
sed -i "s|StateString> \"[^\"]*\"|$saved_state|" "$state"
saved "$work/old" old
echo "== opened with $bundle"
use_bundle "$bundle"
ardour session.lua reload "$work/old" old
saved "$work/old" old
# Ardour writes the plug-in's state again only when it differs from the state it restored.
echo "plug-in states saved: $(ls "$(dirname "$state")/..")"
# What it plays, against the plug-in with control ports at the same settings
fill_tone "$work/old"
export_snapshot "$work/old" old "$work/played by 1.1's plug-in.wav"
if [ ! -e "$work/played by this build.wav" ]; then
    ardour session.lua create "$work/ports" ports LV2 https://quillane.audio/plugins/sorvel/2 0=2500 1=2.5 2=70 3=-12 >/dev/null
    fill_tone "$work/ports"
    export_snapshot "$work/ports" ports "$work/played by this build.wav"
fi
echo -n "the exports of 1.1's plug-in and of the plug-in with control ports at 2500 Hz, Q 2.5, 70 %, -12 dB: "
"$python" "$here/audio.py" compare "$work/played by 1.1's plug-in.wav" "$work/played by this build.wav"
