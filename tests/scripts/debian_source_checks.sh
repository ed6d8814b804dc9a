#!/usr/bin/env bash
# scripts/debian-source.sh against stand-in apt-get, apt-cache and dpkg-source programs that serve a
# source index of our choosing (or none, as offline), so that every answer the mirror can give is tried
# without a mirror: a newer Debian revision of the pinned upstream version is taken and named, a newer
# upstream release is refused naming both, an offline machine builds from a cached tree and fails
# clearly without one, versions are compared as text (not as patterns), bad names are refused.
#   tests/scripts/debian_source_checks.sh
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 2
script=$PWD/scripts/debian-source.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-ins. FAKE_INDEX lists the Debian versions the suite carries, one a line; empty: the index
# cannot be read (apt-get update fails, apt-cache showsrc exits 100, as offline).
mkdir -p "$work/bin"
cat >"$work/bin/apt-get" <<'SH'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do case "$1" in -o) shift 2 ;; -*) shift ;; *) break ;; esac; done
case "$1" in
    update) [ -n "$FAKE_INDEX" ] || { echo "Err:1 http://mirror.invalid trixie InRelease"; echo "E: Failed to fetch InRelease  Could not resolve host"; exit 100; } ;;
    source) touch "${3#*=}.dsc"; echo "${3#*=}" >"${3#*=}.dsc" ;;
esac
SH
cat >"$work/bin/apt-cache" <<'SH'
#!/usr/bin/env bash
[ -n "$FAKE_INDEX" ] || { echo "E: Unable to locate package ${!#}" >&2; exit 100; }
while IFS= read -r v; do printf 'Package: %s\nVersion: %s\n\n' "${!#}" "$v"; done <<<"$FAKE_INDEX"
SH
cat >"$work/bin/dpkg-source" <<'SH'
#!/usr/bin/env bash
mkdir -p "$4" && cp "$3" "$4/version"
SH
chmod +x "$work/bin/"*

# shellcheck source=tests/support/checks.sh
. tests/support/checks.sh
# Runs the script with an index and a cache of its own: its exit code, output and messages in $work/run.
run() { # index, cache folder, arguments...
    local index=$1 cache=$2; shift 2
    local code=0
    FAKE_INDEX=$index SORVEL_CACHE_DIR=$cache PATH="$work/bin:$PATH" "$script" "$@" >"$work/out" 2>"$work/err" || code=$?
    echo "$code" >"$work/code"
}
code() { cat "$work/code"; }
said() { grep -qF -- "$1" "$work/err"; }

run $'8.0.6+ds-2\n8.0.6+ds-3' "$work/c1" trixie juce 8.0.6+ds
check "a newer Debian revision is taken" test "$(cat "$work/out")" = "$work/c1/debian-sources/juce_8.0.6+ds-3"
check "... and its tree unpacked there" test "$(cat "$work/c1/debian-sources/juce_8.0.6+ds-3/version" 2>/dev/null)" = "8.0.6+ds-3"
check "... and named" said "taking juce 8.0.6+ds-3 (upstream 8.0.6+ds)"

run "1:2.1.5-2" "$work/c2" bookworm libjpeg-turbo 2.1.5
check "an epoch is not part of the upstream version" test "$(cat "$work/out")" = "$work/c2/debian-sources/libjpeg-turbo_1:2.1.5-2"

run "8.0.7+ds-1" "$work/c3" trixie juce 8.0.6+ds
check "a newer upstream release is refused" test "$(code)" = 1
check "... naming both versions" bash -c "grep -qF '8.0.6+ds' '$work/err' && grep -qF '8.0.7+ds-1' '$work/err'"
check "... and unpacking nothing" test ! -e "$work/c3/debian-sources/juce_8.0.7+ds-1"

run "8a0b6+ds-1" "$work/c4" trixie juce 8.0.6+ds
check "versions are compared as text, not as patterns (8a0b6 is not 8.0.6)" test "$(code)" = 1

run "" "$work/c5" trixie juce 8.0.6+ds
check "offline without a cached tree: fails" test "$(code)" = 1
check "... naming the suite and the package" said "juce from the trixie source index"
check "... with what apt said" said "Could not resolve host"
check "... and that the cache has no tree of it" said "has no tree of juce 8.0.6+ds"

mkdir -p "$work/c6/debian-sources/juce_8.0.6+ds-2" "$work/c6/debian-sources/juce_8.0.7+ds-1"
run "" "$work/c6" trixie juce 8.0.6+ds
check "offline with a cached tree of the pinned version: uses it" test "$(cat "$work/out")" = "$work/c6/debian-sources/juce_8.0.6+ds-2"
check "... and says so" said "juce 8.0.6+ds-2 (upstream 8.0.6+ds), from the cache"

for bad in "trixie;x juce 8.0.6+ds" "trixie ../juce 8.0.6+ds" "trixie juce 8.0.6+ds-2" "trixie juce 1:8.0.6" "trixie juce -o"; do
    read -r -a words <<<"$bad"
    run "8.0.6+ds-2" "$work/c7" "${words[@]}"
    check "refused: $bad" test "$(code)" = 1
done
check "... with nothing fetched" test ! -e "$work/c7/debian-sources"

checks_summary
