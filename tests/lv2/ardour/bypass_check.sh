#!/usr/bin/env bash
# A manual check of Sorvel's bypass in Ardour: a track plays a 220 Hz sine at half scale through the
# plug-in, whose bypass Ardour's automation switches at the sine's peaks (bypassed at 1 s, back at 1.5 s,
# and so on); the session is exported, and the largest sample-to-sample step near each switch is
# measured against the sine's own largest step (the same session exported without the plug-in).
# Needs Debian's ardour package (Debian 12: Ardour 7.3; Debian 13: Ardour 8) and python3-numpy.
#   bypass_check.sh BUNDLE   (Sorvel.vst3, or Sorvel.lv2 for its plug-in with control ports)
set -euo pipefail
# shellcheck source=tests/lv2/ardour/common.sh
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
bundle=$1
case $bundle in
    *.vst3|*.vst3/) kind=VST3 id=Sorvel ;;
    *) kind=LV2 id=https://quillane.audio/plugins/sorvel/2 ;;
esac
echo "== $("$lua" --version 2>&1 | head -1), $kind: $bundle"
use_bundle "$bundle"
ardour session.lua create "$work/s" s "$kind" "$id"
fill_tone "$work/s"
read -r -a switches <<< "$("$python" "$here/audio.py" peaks 1 1.5 2 2.5 3 3.5)"
ardour session.lua bypass "$work/s" s "${switches[@]}"
export_snapshot "$work/s" tone "$work/tone.wav"
export_snapshot "$work/s" bypass "$work/bypass.wav"
"$python" "$here/audio.py" steps "$work/tone.wav" "$work/bypass.wav" "${switches[@]}"
