#!/usr/bin/env bash
# packaging/macos/make-pkg.sh, run here with stand-ins for Apple's pkgbuild and productbuild that keep
# what they are given: the package carries the three bundles and the build's licence and notices, each to
# its install location, and the product archive shows the licence before it installs.
#   tests/package/macos_recipe_checks.sh BUILD_DIR    (a configured build: its packaging/ files)
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 2
source_build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/support/checks.sh
. tests/support/checks.sh

# A macOS build as the recipe finds it: the configured packaging files and the three bundles.
build=$work/build
mkdir -p "$build/Sorvel_artefacts/Release/AU/Sorvel.component/Contents/MacOS" \
         "$build/Sorvel_artefacts/Release/VST3/Sorvel.vst3/Contents/MacOS" \
         "$build/Sorvel_artefacts/Release/CLAP/Sorvel.clap/Contents/MacOS"
cp -R "$source_build/packaging" "$build/"
echo au >"$build/Sorvel_artefacts/Release/AU/Sorvel.component/Contents/MacOS/Sorvel"
echo vst3 >"$build/Sorvel_artefacts/Release/VST3/Sorvel.vst3/Contents/MacOS/Sorvel"
echo clap >"$build/Sorvel_artefacts/Release/CLAP/Sorvel.clap/Contents/MacOS/Sorvel"

# Stand-ins: pkgbuild keeps each root it packs under the package's name and its install location;
# productbuild --synthesize writes what Apple's writes, and the final productbuild keeps the
# distribution and the resources.
mkdir -p "$work/bin" "$work/kept"
cat >"$work/bin/pkgbuild" <<'STUB'
#!/bin/sh
while [ $# -gt 1 ]; do
    case $1 in --root) root=$2; shift ;; --install-location) location=$2; shift ;; --identifier|--version) shift ;; esac
    shift
done
kept="$KEPT/$(basename "$1" .pkg)"
mkdir -p "$kept" && cp -R "$root/." "$kept/" && echo "$location" >"$kept.location" && touch "$1"
STUB
cat >"$work/bin/productbuild" <<'STUB'
#!/bin/sh
if [ "$1" = --synthesize ]; then
    for out; do :; done
    printf '<?xml version="1.0" encoding="utf-8"?>\n<installer-gui-script minSpecVersion="1">\n    <choices-outline/>\n</installer-gui-script>\n' >"$out"
    exit 0
fi
while [ $# -gt 1 ]; do
    case $1 in --distribution) cp "$2" "$KEPT/distribution.xml"; shift ;; --resources) cp -R "$2" "$KEPT/resources"; shift ;;
               --package-path|--identifier|--version|--sign) shift ;; esac
    shift
done
touch "$1"
STUB
chmod +x "$work/bin/pkgbuild" "$work/bin/productbuild"

# shellcheck source=packaging/package.env.in
. "$build/packaging/package.env"
rm -f "dist/Sorvel-$version-macos.pkg"
KEPT=$work/kept PATH="$work/bin:$PATH" packaging/macos/make-pkg.sh "$build" >"$work/out.log" 2>&1
check "the recipe runs to its end" test -f "dist/Sorvel-$version-macos.pkg"
rm -f "dist/Sorvel-$version-macos.pkg"
check "the AU bundle goes to /Library/Audio/Plug-Ins/Components" \
    bash -c "test -f '$work/kept/Sorvel-AU/Sorvel.component/Contents/MacOS/Sorvel' && grep -qx /Library/Audio/Plug-Ins/Components '$work/kept/Sorvel-AU.location'"
check "the VST3 bundle goes to /Library/Audio/Plug-Ins/VST3" \
    bash -c "test -f '$work/kept/Sorvel-VST3/Sorvel.vst3/Contents/MacOS/Sorvel' && grep -qx /Library/Audio/Plug-Ins/VST3 '$work/kept/Sorvel-VST3.location'"
check "the CLAP bundle goes to /Library/Audio/Plug-Ins/CLAP" \
    bash -c "grep -qx clap '$work/kept/Sorvel-CLAP/Sorvel.clap/Contents/MacOS/Sorvel' && grep -qx /Library/Audio/Plug-Ins/CLAP '$work/kept/Sorvel-CLAP.location'"
check "the licence ($licence) and the notices go to /Library/Application Support/$company/$product" \
    bash -c "cmp -s '$work/kept/Sorvel-Docs/LICENSE.txt' '$build/packaging/LICENSE.txt' && cmp -s '$work/kept/Sorvel-Docs/COPYRIGHT.txt' '$build/packaging/NOTICES.txt' \
             && grep -qx '/Library/Application Support/$company/$product' '$work/kept/Sorvel-Docs.location'"
check "the installer shows the licence page" \
    bash -c "grep -q '<license file=\"LICENSE.txt\"/>' '$work/kept/distribution.xml' && cmp -s '$work/kept/resources/LICENSE.txt' '$build/packaging/LICENSE.txt'"
checks_summary
