#!/usr/bin/env bash
# A Debian source package, unpacked with Debian's patches applied, from the Debian mirror this machine's
# apt already uses; prints the path of the unpacked tree.
#
#   scripts/debian-source.sh SUITE PACKAGE UPSTREAM
#
# SUITE is a Debian release (bookworm, trixie, ...); UPSTREAM pins the upstream version as Debian writes
# it (the version without epoch and Debian revision: 8.0.6+ds for juce 8.0.6+ds-2). Any Debian revision
# of it that the suite carries is accepted, the newest taken: a stable update (8.0.6+ds-3) does not
# break a fresh machine, while a new upstream release is refused, naming both. Trees are kept in
# ${SORVEL_CACHE_DIR:-${XDG_CACHE_HOME:-~/.cache}/sorvel}/debian-sources, one folder per package and
# Debian version; a tree of the pinned upstream version found there is used without asking the mirror
# (so an offline machine builds from its cache). A tree appears there only once it is complete: it is
# unpacked beside its final place and then renamed. It says on standard error which version it took.
#
# The machine's own package sources stay as they are: the source index is read through an apt
# configuration of our own (a temporary folder), pointed at the mirror URI that /etc/apt names for
# this machine's release. apt checks the index against the archive's signature and every file against
# the index, as for any package it installs. Needs dpkg-dev (dpkg-source).
set -euo pipefail

fail() { echo "debian-source: $*" >&2; exit 1; }

[ $# -eq 3 ] || { sed -n '4,5p' "$0" | sed 's/^# *//' >&2; exit 2; }
suite=$1 package=$2 upstream=$3
# Names as Debian allows them, so that nothing here can reach beyond the cache or into apt's options.
[[ $suite =~ ^[a-z][a-z0-9-]*$ ]] || fail "not a suite name: $suite"
[[ $package =~ ^[a-z0-9][a-z0-9.+-]+$ ]] || fail "not a source package name: $package"
[[ $upstream =~ ^[0-9][A-Za-z0-9.+~]*$ ]] || fail "not an upstream version (no epoch, no Debian revision): $upstream"
command -v dpkg-source >/dev/null || fail "dpkg-source is missing: scripts/install-packages.sh dpkg-dev"

# The upstream part of a Debian version: without its epoch ("1:") and its Debian revision ("-2").
upstream_of() { local v=${1#*:}; [[ $v == *-* ]] && v=${v%-*}; printf '%s\n' "$v"; }
# The newest of the Debian versions given (one a line) whose upstream part is the pinned one, compared
# as strings, never as patterns.
newest_pinned() {
    local best="" v
    while IFS= read -r v; do
        if [ -z "$v" ] || [ "$(upstream_of "$v")" != "$upstream" ]; then continue; fi
        if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
    done
    printf '%s' "$best"
}

cache=${SORVEL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/sorvel}/debian-sources
cached=$(for dir in "$cache/${package}_"*; do
              if [ -d "$dir" ]; then printf '%s\n' "${dir#"$cache/${package}_"}"; fi
          done | newest_pinned)
if [ -n "$cached" ]; then
    echo "debian-source: $package $cached (upstream $upstream), from the cache" >&2
    echo "$cache/${package}_$cached"
    exit 0
fi

# The mirror this machine's apt uses for its own release: the URI (and the keyring, where one is named)
# of the first entry whose suite is the release's codename, in deb822 .sources files or sources.list.
. /etc/os-release
codename=${VERSION_CODENAME:-}
mirror="" keyring=""
for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    read -r mirror keyring < <(awk -v release="$codename" '
        function flush() { if (uri != "" && has) { print uri, key; found = 1; exit } uri = ""; key = ""; has = 0 }
        /^[ \t]*$/ { flush(); next }
        tolower($1) == "uris:" { uri = $2 }
        tolower($1) == "signed-by:" && $2 ~ /^\// { key = $2 }
        tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == release) has = 1 }
        END { if (!found) flush() }' "$file") || true
    [ -n "$mirror" ] && break
done
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
    # deb [options] URI suite components...
    mirror=$(sed -E 's/\[[^]]*\]//' /etc/apt/sources.list |
             awk -v release="$codename" '($1 == "deb" || $1 == "deb-src") && $3 == release { print $2; exit }')
fi
[ -n "$mirror" ] || fail "found no Debian mirror for '$codename' in /etc/apt/sources.list.d/*.sources or /etc/apt/sources.list"
[[ $mirror =~ ^(https?|file|mirror\+https?)://[^[:space:]]+$ ]] || fail "not a mirror URI this script uses: $mirror"

mkdir -p "$cache"
work=$(mktemp -d "$cache/.partial.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
echo "deb-src ${keyring:+[signed-by=$keyring] }$mirror $suite main" >"$work/sources.list"
apt_private=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache")
# As root, apt fetches as its own unprivileged user, which cannot write into our folder.
[ "$(id -u)" -ne 0 ] || apt_private+=(-o APT::Sandbox::User=root)

echo "debian-source: reading the $suite source index from $mirror" >&2
apt-get -q "${apt_private[@]}" update >"$work/update.log" 2>&1 || true
available=$(apt-cache "${apt_private[@]}" showsrc "$package" 2>"$work/showsrc.log" | sed -n 's/^Version: //p' | sort -u) || true
if [ -z "$available" ]; then
    said=$(grep -hE '^(E|W|Err):' "$work/update.log" "$work/showsrc.log" | tail -n 3 || true)
    fail "could not read $package from the $suite source index at $mirror, and the cache ($cache) has no tree of $package $upstream; apt said:
${said:-$(tail -n 3 "$work/update.log")}"
fi
version=$(newest_pinned <<<"$available")
[ -n "$version" ] || fail "$package $upstream is not in $suite, which has $(tr '\n' ' ' <<<"$available")(another upstream release: the pinned version must change)"
echo "debian-source: taking $package $version (upstream $upstream) from $suite" >&2
final="$cache/${package}_$version"

echo "debian-source: fetching $package $version" >&2
(cd "$work/src" && apt-get -q "${apt_private[@]}" source --download-only "$package=$version" >"$work/source.log" 2>&1) ||
    { cat "$work/source.log" >&2; fail "could not fetch $package $version from $mirror"; }
dsc=$(find "$work/src" -maxdepth 1 -name '*.dsc' | head -1)
dpkg-source -q -x "$dsc" "$work/tree" >/dev/null 2>"$work/unpack.log" ||
    { cat "$work/unpack.log" >&2; fail "could not unpack $dsc"; }
mv -T "$work/tree" "$final" 2>/dev/null || [ -d "$final" ] || fail "could not move the tree to $final"
echo "$final"
