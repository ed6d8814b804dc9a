# shellcheck shell=bash
# Sourced by the Ardour checks: Ardour's tools, a scratch home, sessions made and exported.
# Needs Debian's ardour package (Debian 12: Ardour 7.3; Debian 13: Ardour 8) and python3-numpy.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lua=$(command -v ardour8-lua || command -v ardour7-lua) || { echo "no ardour-lua: install Debian's ardour" >&2; exit 1; }
major=${lua##*/ardour} major=${major%-lua}
export_tool=$(command -v "ardour$major-export")
# Debian's python, which python3-numpy belongs to (another python3 may come first on PATH)
python=/usr/bin/python3
"$python" -c 'import numpy' || { echo "no numpy: install python3-numpy" >&2; exit 1; }
work=$(mktemp -d) # kept with KEEP=1, for a look at the sessions and exports
if [ -n "${KEEP:-}" ]; then echo "kept: $work"; else trap 'rm -rf "$work"' EXIT; fi
export HOME=$work/home # Ardour's configuration and plug-in cache start empty and stay out of the user's
mkdir -p "$HOME"

# Ardour 8.12's headless tools abort now and then as they exit, after their work ("FATAL: exception not
# rethrown", from the threads they cancel; also with no plug-in in the session): a script that reached
# its end, and an export that wrote the whole file, have done what they were run for.
teardown_abort=134

# ardour SCRIPT ARGS...: runs a Lua session script, shows what it says (lines it starts with "> ") and its errors
ardour() {
    local status=0
    { stdbuf -oL "$lua" "$here/$1" "${@:2}" > "$work/ardour.log" 2>&1; } 2>/dev/null || status=$? # the shell says no "Aborted"
    sed -n -e 's/^> //p' -e '/^Error/p' "$work/ardour.log" | grep -v '^end of the script$' || true
    if [ $status -eq $teardown_abort ] && grep -q '^> end of the script$' "$work/ardour.log"; then
        echo "(ardour-lua aborted as it exited, after the script's end)"
    elif [ $status -ne 0 ]; then
        echo "ardour-lua $1 $2 failed ($status):" >&2; tail -5 "$work/ardour.log" >&2; return $status
    fi
}

# use_bundle PATH: the plug-in bundle the next sessions load (an .lv2 or a .vst3 folder)
use_bundle() {
    local bundle
    bundle=$(realpath "$1")
    if [ "${bundle##*.}" = vst3 ]; then
        export VST3_PATH
        VST3_PATH=$(dirname "$bundle")
        # Ardour's headless tools take VST3s from its plug-in cache only, which its scanner writes
        LD_LIBRARY_PATH=/usr/lib/ardour$major "/usr/lib/ardour$major/ardour-vst3-scanner" -q -f "$bundle"
    else
        export LV2_PATH
        LV2_PATH=$(dirname "$bundle")
    fi
}

# fill_tone DIR: writes a 220 Hz sine at half scale into the tone region's (silent) sources
fill_tone() { "$python" "$here/audio.py" tone "$1"/interchange/*/audiofiles/tone*.wav; }

# export_snapshot DIR SNAPSHOT WAV: the snapshot's master bus as 32-bit float, as Ardour plays it
export_snapshot() {
    local status=0
    { "$export_tool" -b float -o "$3" "$1" "$2" > "$work/export.log" 2>&1; } 2>/dev/null || status=$?
    if [ $status -eq $teardown_abort ] && "$python" "$here/audio.py" complete "$3"; then
        echo "(the export of $2 aborted as it exited, its file whole)"
    elif [ $status -ne 0 ] || [ ! -s "$3" ]; then
        echo "exporting $2 failed ($status):" >&2; tail -5 "$work/export.log" >&2; return 1
    fi
}
