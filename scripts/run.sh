#!/usr/bin/env bash
# Builds the Release plug-ins, installs them where Linux hosts look, then opens the Standalone
# (with a display) or renders the demo signal through sorvel-render (without one).
#   scripts/run.sh [--juce 8|7]    on JUCE 8 (the default) or on JUCE 7
set -euo pipefail
cd "$(dirname "$0")/.."

preset=release
case "$*" in
    "" | "--juce 8") ;;
    "--juce 7") preset=release-juce7 ;;
    *) echo "usage: scripts/run.sh [--juce 8|7]" >&2; exit 2 ;;
esac

scripts/setup.sh
# The compilers stamp the last commit's time where JUCE asks for the build date, so that the same
# commit builds to the same bytes.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target Sorvel_VST3 Sorvel_LV2 Sorvel_CLAP Sorvel_Standalone sorvel-render

artefacts=build/$preset/Sorvel_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.clap"
rm -rf "$HOME/.vst3/Sorvel.vst3" "$HOME/.lv2/Sorvel.lv2" "$HOME/.clap/Sorvel.clap"
cp -R "$artefacts/VST3/Sorvel.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Sorvel.lv2" "$HOME/.lv2/"
cp "$artefacts/CLAP/Sorvel.clap" "$HOME/.clap/"
echo "Installed $HOME/.vst3/Sorvel.vst3, $HOME/.lv2/Sorvel.lv2 and $HOME/.clap/Sorvel.clap"

if [ -n "${DISPLAY:-}" ]; then
    echo "Opening the Standalone ($artefacts/Standalone/Sorvel)"
    exec "$artefacts/Standalone/Sorvel"
else
    mkdir -p build/renders
    (cd build/renders && "../$preset/tools/render/sorvel-render" --cutoff 2.5k --resonance 2 --mix 100% --output "-6 dB")
    echo "No display: the demo signal was rendered instead; listen to $(pwd)/build/renders/sorvel-demo.wav"
fi
