#!/usr/bin/env bash
# The Debian package proven by installing it on this machine, as a user would:
#   tests/package/deb_checks.sh PACKAGE.deb BUILD_DIR
# lintian (findings compared with lintian-known.txt), apt-get install, the plug-ins found and run by
# hosts from the system's folders, sorvel-render and its manual page, the desktop entry, and apt-get
# purge leaving nothing behind. Needs root (or sudo) for apt-get.
set -euo pipefail
deb=$(realpath "$1")
build=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=packaging/package.env.in
. "$build/packaging/package.env"

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# shellcheck source=tests/support/checks.sh
. "$here/../support/checks.sh"

echo "== lintian"
# Every error, warning and informational finding; each one known is listed with its reason.
report=$(lintian --info --pedantic "$deb" 2>&1 || true)
findings=$(grep -E '^[EWIP]: ' <<<"$report" | sed -E 's/^[EWIP]: [^:]+: //' | sort -u || true)
known=$(grep -v '^#' "$here/lintian-known.txt" | sed 's/ *#.*//' | grep -v '^$' || true)
unexpected=$(grep -vxF -f <(printf '%s\n' "$known") <<<"$findings" || true)
[ -n "$findings" ] && printf '%s\n' "$findings"
check "lintian reports nothing beyond the known findings${unexpected:+ (new: $unexpected)}" test -z "$unexpected"
errors=$(grep -c '^E: ' <<<"$report" || true)
check "lintian reports no error" test "$errors" = 0

echo "== what it is built on, and its licence"
extract=$(mktemp -d)
dpkg-deb -x "$deb" "$extract"
juce_string=$(strings "$extract/usr/$vst3_dir/$product.vst3/Contents/x86_64-linux/$product.so" | grep -E '^JUCE v[0-9]' | sort -u | tr '\n' ' ')
check "the VST3 module is built on JUCE $juce_version (strings: $juce_string)" test "$juce_string" = "JUCE v$juce_version "
header_licence=$(sed -n '1,/^$/s/^License: //p' "$extract/usr/share/doc/$name/copyright")
dep5_licence=${licence%.0}
check "the copyright file conveys the binaries under $licence (header: $header_licence)" test "$header_licence" = "${dep5_licence}"
check "... and names the JUCE they are built on" grep -q "built on JUCE $juce_version" "$extract/usr/share/doc/$name/copyright"
built_using=$(dpkg-deb -f "$deb" Built-Using)
check "Built-Using names the JUCE source compiled in (${built_using:-none})" test "$built_using" = "$juce_debian_source"

# Depends, word for word, is what dpkg-shlibdeps computes from the package's own binaries.
mkdir -p "$extract/shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$extract/shlibs/debian/control"
computed=$(cd "$extract/shlibs" && find "$extract/usr" -type f -exec sh -c 'file -b "$1" | grep -q ^ELF && echo "$1"' _ {} \; \
           | xargs dpkg-shlibdeps -O 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
depends=$(dpkg-deb -f "$deb" Depends)
check "Depends is what dpkg-shlibdeps computes from its binaries ($depends)" test -n "$computed" -a "$depends" = "$computed"

echo "== the archive for other systems"
archive=$(dirname "$deb")/$product-$version-linux-x64.tar.gz
mkdir -p "$extract/archive"
tar -xzf "$archive" -C "$extract/archive"
note=$extract/archive/$product-$version-linux-x64/INSTALL.txt
check "the archive carries the package's Sorvel.clap, and says where it goes" \
    bash -c "cmp -s '$extract/archive/$product-$version-linux-x64/$product.clap' '$extract/usr/$clap_dir/$product.clap' && grep -q '~/.clap' '$note'"
needed=$(find "$extract/archive" -type f -exec sh -c 'file -b "$1" | grep -q ^ELF && objdump -p "$1"' _ {} \; | awk '$1 == "NEEDED" { print $2 }' | sort -u)
listed() { awk -v word="$1" '{ for (i = 1; i <= NF; i++) if ($i == word) found = 1 } END { exit !found }' "$note"; }
unlisted=$(while read -r soname; do listed "$soname" || echo "$soname"; done <<<"$needed")
check "INSTALL.txt lists every library its binaries link${unlisted:+ (not: $unlisted)}" test -z "$unlisted"
for package in $(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed -E 's/^ *//; s/[ :].*//'); do
    check "INSTALL.txt names $package, as the package's Depends do" listed "$package"
done
check "... and the licence the binaries are conveyed under ($licence)" grep -q "conveyed under the $licence" <(tr '\n' ' ' <"$note")
rm -rf "$extract"

echo "== install"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -v '/$')
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
check "the package is installed" bash -c "dpkg-query -W -f='\${Status}' $name | grep -q 'install ok installed'"

echo "== the plug-ins where hosts look"
for uri in "$lv2_uri" "$lv2_legacy_uri"; do
    check "lv2ls finds $uri in /usr/$lv2_dir" bash -c "HOME=\$(mktemp -d) LV2_PATH=/usr/$lv2_dir lv2ls | grep -qxF '$uri'"
done
harness=$(find "$build/tests/host" -type f -name sorvel_host_tests -perm -u+x | head -1)
# The host harness on the installed bundles: identity, parameters and audio bit for bit against the
# reference model, as from the build tree.
# The harnesses open editors: in Xvfb when there is no display.
in_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; fi
}
harness_run=(in_display env "SORVEL_VST3_BUNDLE=/usr/$vst3_dir/$product.vst3" "SORVEL_LV2_BUNDLE=/usr/$lv2_dir/$product.lv2" "$harness"
             --gtest_filter='*PublishesItsIdentity*:*ExposesTheFourParameters*:*ProcessesExactlyLikeTheReferenceModel*:*OutputStaysFinite*')
harness_code=0
"${harness_run[@]}" >"$build/installed-harness.log" 2>&1 || harness_code=$?
grep -E '^\[  (PASSED|FAILED) ' "$build/installed-harness.log" || tail -20 "$build/installed-harness.log"
check "the host harness on the installed bundles exits 0" test "$harness_code" = 0
for case in PublishesItsIdentity ExposesTheFourParameters ProcessesExactlyLikeTheReferenceModel OutputStaysFinite; do
    for format in VST3 LV2 LV2_1_1; do
        check "... $case passes through the installed $format" \
            grep -qE "^\[       OK \] Formats/Hosted\.${case}[A-Za-z]*/${format} " "$build/installed-harness.log"
    done
done

echo "== the CLAP plug-in where hosts look"
check "/usr/$clap_dir/$product.clap is installed, not executable" bash -c "test -f /usr/$clap_dir/$product.clap && test ! -x /usr/$clap_dir/$product.clap"
clap_harness=$build/tests/clap/sorvel_clap_harness
check "the CLAP host harness on the installed plug-in (identity, parameters, texts, audio against the model, state, editor)" \
    in_display env "SORVEL_CLAP_BUNDLE=/usr/$clap_dir/$product.clap" "$clap_harness" --gtest_brief=1

echo "== sorvel-render and the manual pages"
check "sorvel-render --help runs" bash -c "sorvel-render --help | grep -q '^Usage: sorvel-render'"
for page in sorvel sorvel-render; do
    check "man -l renders $page(1) without warnings" bash -c \
        "out=\$(MANWIDTH=80 man --warnings -l /usr/share/man/man1/$page.1.gz 2>&1 >/dev/null); [ -z \"\$out\" ] || { echo \"\$out\"; false; }"
done
# The options the manual page documents are exactly those --help lists.
help_options=$(sorvel-render --help | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
man_options=$(zcat /usr/share/man/man1/sorvel-render.1.gz | sed -n '/^\.SH OPTIONS/,/^\.SH EXIT/p' | grep -E '^\.B' \
              | sed 's/\\//g' | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
check "the manual page and --help document the same options ($(tr '\n' ' ' <<<"$help_options"))" test "$help_options" = "$man_options"
check "desktop-file-validate accepts the menu entry" desktop-file-validate /usr/share/applications/sorvel.desktop
check "the menu entry's program and icon are installed" \
    bash -c "test -x /usr/bin/\$(sed -n 's/^Exec=//p' /usr/share/applications/sorvel.desktop) && test -f /usr/share/icons/hicolor/scalable/apps/\$(sed -n 's/^Icon=//p' /usr/share/applications/sorvel.desktop).svg"

echo "== purge"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$name" >/dev/null
left=$(while IFS= read -r f; do [ -e "$f" ] || [ -L "$f" ] && echo "$f"; done <<<"$files" || true)
for dir in "/usr/$vst3_dir/$product.vst3" "/usr/$lv2_dir/$product.lv2" "/usr/share/doc/$name"; do
    [ -e "$dir" ] && left+=" $dir"
done
check "apt-get purge leaves none of the package's files${left:+ (left: $left)}" test -z "$left"

checks_summary
