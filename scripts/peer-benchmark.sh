#!/usr/bin/env bash
# Sorvel against other filter plug-ins from Debian, side by side in one host: wall time per sample and
# channel (median of interleaved runs) and callgrind instructions per sample and channel, with each
# peer's ratio to Sorvel. Also counts the instructions of Sorvel's processBlock alone. Not part of the
# test suite: wall times depend on the machine and on what else it is doing.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
peers=(valgrind calf-plugins lsp-plugins-lv2 mda-lv2 eq10q x42-plugins)
missing=()
for package in "${peers[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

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

echo "== Sorvel processBlock alone, 2000 blocks of 512 samples at 48 kHz"
for case in "stereo constant" "stereo ramping" "mono constant" "mono ramping"; do
    set -- $case
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect=sorvel_counted_block \
        --callgrind-out-file="$work/block.out" "$benchmarks" --count "$1" "$2" >/dev/null 2>&1
    channels=$([ "$1" = mono ] && echo 1 || echo 2)
    printf "%-16s %6s instructions per sample per channel\n" "$case" "$(instructions "$work/block.out" $((2000 * 512 * channels)))"
done

echo "== Through the host: each plug-in as a low-pass near 1 kHz, stereo noise, 512-sample blocks at 48 kHz"
"$host" > "$work/wall.txt"
grep -v "^plug-in" "$work/wall.txt" | grep "skipped" || true

declare -A counted
while IFS= read -r name; do
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect=sorvel_peer_timed_region \
        --callgrind-out-file="$work/peer.out" "$host" --only "$name" >/dev/null 2>&1 || continue
    counted["$name"]=$(instructions "$work/peer.out" $((2000 * 512 * 2)))
done < <(awk 'NR > 1 && !/skipped/ { sub(/ +[-0-9.]+ +[-0-9.+]+ +[-0-9.+]+$/, ""); print }' "$work/wall.txt")

reference_ns=$(awk '/^Sorvel \(LV2\)/ { print $(NF-2) }' "$work/wall.txt")
reference_ir=${counted["Sorvel (LV2)"]:-0}
printf "\n%-42s %12s %8s %14s %8s %18s\n" "plug-in" "instr/smp/ch" "x Sorvel" "ns/sample/ch" "x Sorvel" "100 Hz / 10 kHz dB"
awk 'NR > 1 && !/skipped/' "$work/wall.txt" | while IFS= read -r line; do
    name=$(sed -E 's/ +[-0-9.]+ +[-0-9.+]+ +[-0-9.+]+$//' <<<"$line")
    read -r ns pass stop <<<"$(awk '{ print $(NF-2), $(NF-1), $NF }' <<<"$line")"
    ir=${counted["$name"]:-n/a}
    printf "%-42s %12s %8s %14s %8s %9s / %6s\n" "$name" "$ir" \
        "$(awk -v a="$ir" -v b="$reference_ir" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "-" }')" \
        "$ns" "$(awk -v a="$ns" -v b="$reference_ns" 'BEGIN { printf "%.2f", a / b }')" "$pass" "$stop"
done
echo
echo "Instruction counts repeat exactly for the same build; wall times vary with the machine and its load."
rm -rf "$work"
