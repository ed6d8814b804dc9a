#!/usr/bin/env bash
# Sorvel against other filter plug-ins from Debian, side by side in one host: wall time per sample and
# channel (median of interleaved runs) and callgrind instructions per sample and channel, with each
# peer's ratio to Sorvel. Also counts the instructions of Sorvel's processBlock alone. Not part of the
# test suite: wall times depend on the machine and on what else it is doing.
#
#   scripts/peer-benchmark.sh                 the audio path
#   scripts/peer-benchmark.sh --editor [...]  the editors: at rest and dragged by a real pointer, each in
#                                             jalv on Xvfb (benchmarks/peers/editor_load.py, which takes
#                                             the further arguments: --rounds, --seconds, --compare-with,
#                                             --shots, --profile)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

if [ "${1:-}" = --editor ]; then
    shift
    # The peers' editors are GTK 2 (Calf, EQ10Q) and X11 (LSP, x42, Sorvel): one host for all is jalv
    # built with GTK 2, which Debian leaves out of its package; it is built here from Debian's own
    # source package (the one meson build of jalv that Debian 12 and 13 both build).
    scripts/install-packages.sh calf-plugins lsp-plugins-lv2 eq10q x42-plugins jackd2 xvfb python3-xlib imagemagick \
        meson ninja-build pkg-config libgtk2.0-dev liblilv-dev libsuil-dev libsratom-dev libjack-jackd2-dev
    jalv_source=$(scripts/debian-source.sh trixie jalv 1.6.8)
    jalv_build=$PWD/build/jalv-gtk2
    if [ ! -x "$jalv_build/jalv.gtk" ]; then
        rm -rf "$jalv_build"
        (cd "$jalv_source" && meson setup "$jalv_build" -Dgtk2=enabled -Dgtk3=disabled -Dqt5=disabled -Dcxx=disabled \
            -Dportaudio=disabled -Djack=enabled -Dtests=disabled >/dev/null)
        ninja -C "$jalv_build" >/dev/null
    fi

    export CCACHE_BASEDIR="$PWD"
    cmake --preset release >/dev/null
    cmake --build --preset release --target Sorvel_LV2
    LV2_PATH="$PWD/build/release/Sorvel_artefacts/Release/LV2:/usr/lib/lv2" \
        benchmarks/peers/editor_load.py --jalv "$jalv_build/jalv.gtk" "$@"
    exit
fi
scripts/install-packages.sh valgrind calf-plugins lsp-plugins-lv2 mda-lv2 eq10q x42-plugins

export CCACHE_BASEDIR="$PWD"
cmake --preset release -DSORVEL_BUILD_PEER_BENCHMARK=ON >/dev/null
cmake --build --preset release --target sorvel_peer_benchmark sorvel_benchmarks
host=$(find build/release/benchmarks/peers -type f -name sorvel_peer_benchmark -perm -u+x | head -1)
benchmarks=build/release/benchmarks/sorvel_benchmarks
work=$(mktemp -d)
export HOME="$work" # no user presets or caches of the plug-ins

instructions() { # callgrind total of the counted region in $1, divided by $2 samples x channels
    awk -v n="$2" '/^(summary|totals):/ { printf "%.1f", $2 / n; exit }' "$1"
}

echo "== Sorvel processBlock alone, 2000 blocks of 512 samples at 48 kHz (callgrind)"
for case in "stereo constant" "stereo ramping" "stereo sweep" "mono constant" "mono ramping" "mono sweep"; do
    read -r layout automation <<< "$case"
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect=sorvel_counted_block \
        --callgrind-out-file="$work/block.out" "$benchmarks" --count "$layout" "$automation" >/dev/null 2>&1
    channels=$([ "$layout" = mono ] && echo 1 || echo 2)
    printf "%-16s %6s instructions per sample per channel\n" "$case" "$(instructions "$work/block.out" $((2000 * 512 * channels)))"
done

echo
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "-" }'; }

compare() { # $@: extra arguments for the host (none: fixed settings; --sweep: the cutoff automated per block)
    local -A counted
    "$host" "$@" 2>/dev/null > "$work/wall.tsv"
    while IFS=$'\t' read -r name _; do
        valgrind --tool=callgrind --collect-atstart=no --toggle-collect=sorvel_peer_timed_region \
            --callgrind-out-file="$work/peer.out" "$host" --only "$name" "$@" >/dev/null 2>&1 || continue
        counted["$name"]=$(instructions "$work/peer.out" $((2000 * 512 * 2)))
    done < "$work/wall.tsv"

    local reference_ns reference_ir
    reference_ns=$(awk -F'\t' '$1 == "Sorvel (LV2)" { print $2 }' "$work/wall.tsv")
    reference_ir=${counted["Sorvel (LV2)"]:-0}
    printf "%-42s %13s %9s %13s %9s %19s\n" "plug-in" "instr/smp/ch" "x Sorvel" "ns/smp/ch" "x Sorvel" "100 Hz / 10 kHz dB"
    while IFS=$'\t' read -r name ns pass stop; do
        local ir=${counted["$name"]:-n/a}
        printf "%-42s %13s %9s %13s %9s %9s / %7s\n" "$name" "$ir" "$(ratio "$ir" "$reference_ir")" "$ns" "$(ratio "$ns" "$reference_ns")" "$pass" "$stop"
    done < "$work/wall.tsv"
}

echo "== Through one host: each plug-in a low-pass near 1 kHz, stereo noise, 512-sample blocks at 48 kHz"
compare
echo
echo "== The same with the cutoff automated once per block: 100 Hz to 8 kHz over 2 seconds, again and again"
compare --sweep
echo
echo "Instruction counts repeat exactly for the same build; wall times vary with the machine and its load."
rm -rf "$work"
