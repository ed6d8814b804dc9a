#!/usr/bin/env bash
# The macOS installer package: Sorvel.component into /Library/Audio/Plug-Ins/Components,
# Sorvel.vst3 into /Library/Audio/Plug-Ins/VST3, Sorvel.clap into /Library/Audio/Plug-Ins/CLAP and the
# licence with the notices of everything the
# binaries contain into /Library/Application Support/<company>/Sorvel; the installer shows the licence
# before it installs. Signed and notarised. Not run on a Mac here: the project's machines have none;
# tests/package/macos_recipe_checks.sh runs it with stand-ins for Apple's tools.
#
#   packaging/macos/make-pkg.sh [BUILD_DIR]      (default build/macos, from `cmake --build --preset macos`)
#
# Signing, all optional (without them the package is built unsigned, for local testing only):
#   SORVEL_SIGN_APP        "Developer ID Application: <name> (<team>)"  signs the three bundles
#   SORVEL_SIGN_INSTALLER  "Developer ID Installer: <name> (<team>)"    signs the package
#   SORVEL_NOTARY_PROFILE  a notarytool keychain profile, made once with
#                          xcrun notarytool store-credentials <profile> --key <API key file> ...
#                          so that no password is ever on a command line or in the environment
#   SORVEL_NOTARY_KEYCHAIN the keychain holding that profile, when it is not the default one
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build/macos}
artefacts=$build/Sorvel_artefacts/Release
[ -f "$build/packaging/package.env" ] || { echo "make-pkg.sh: no configured build in $build" >&2; exit 2; }
# shellcheck source=packaging/package.env.in
. "$build/packaging/package.env" # version and bundle ID, as CMake defines them
out=dist/Sorvel-$version-macos.pkg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for bundle in "$artefacts/AU/Sorvel.component" "$artefacts/VST3/Sorvel.vst3" "$artefacts/CLAP/Sorvel.clap"; do
    [ -d "$bundle" ] || { echo "make-pkg.sh: $bundle is missing; build the macos preset first" >&2; exit 2; }
done

# 1. Sign the bundles with the hardened runtime and a secure timestamp (required for notarisation).
mkdir -p "$work/au" "$work/vst3" "$work/clap"
cp -R "$artefacts/AU/Sorvel.component" "$work/au/"
cp -R "$artefacts/VST3/Sorvel.vst3" "$work/vst3/"
cp -R "$artefacts/CLAP/Sorvel.clap" "$work/clap/"
if [ -n "${SORVEL_SIGN_APP:-}" ]; then
    for bundle in "$work/au/Sorvel.component" "$work/vst3/Sorvel.vst3" "$work/clap/Sorvel.clap"; do
        codesign --force --options runtime --timestamp --sign "$SORVEL_SIGN_APP" "$bundle"
        codesign --verify --strict --verbose=2 "$bundle"
    done
fi

# 2. One component package per format and one for the licence and notices (the build's: JUCE 8
#    builds are conveyed under the AGPL-3.0), each with its install location.
mkdir -p "$work/docs" "$work/resources"
cp "$build/packaging/LICENSE.txt" "$work/docs/LICENSE.txt"
cp "$build/packaging/NOTICES.txt" "$work/docs/COPYRIGHT.txt"
cp "$build/packaging/LICENSE.txt" "$work/resources/LICENSE.txt"
pkgbuild --root "$work/au" --install-location /Library/Audio/Plug-Ins/Components \
    --identifier "$bundle_id.au" --version "$version" "$work/Sorvel-AU.pkg"
pkgbuild --root "$work/vst3" --install-location /Library/Audio/Plug-Ins/VST3 \
    --identifier "$bundle_id.vst3" --version "$version" "$work/Sorvel-VST3.pkg"
pkgbuild --root "$work/clap" --install-location /Library/Audio/Plug-Ins/CLAP \
    --identifier "$bundle_id.clap" --version "$version" "$work/Sorvel-CLAP.pkg"
pkgbuild --root "$work/docs" --install-location "/Library/Application Support/$company/$product" \
    --identifier "$bundle_id.docs" --version "$version" "$work/Sorvel-Docs.pkg"

# 3. The product archive, whose installer shows the licence page first.
productbuild --synthesize --package "$work/Sorvel-AU.pkg" --package "$work/Sorvel-VST3.pkg" --package "$work/Sorvel-CLAP.pkg" \
    --package "$work/Sorvel-Docs.pkg" "$work/distribution.xml"
sed -i.orig "s|<installer-gui-script minSpecVersion=\"[0-9]*\">|&\\
    <title>$product $version</title>\\
    <license file=\"LICENSE.txt\"/>|" "$work/distribution.xml"
grep -q '<license file="LICENSE.txt"/>' "$work/distribution.xml" || { echo "make-pkg.sh: no licence page in the distribution" >&2; exit 1; }
mkdir -p dist
sign=()
[ -n "${SORVEL_SIGN_INSTALLER:-}" ] && sign=(--sign "$SORVEL_SIGN_INSTALLER" --timestamp)
productbuild ${sign[@]+"${sign[@]}"} --distribution "$work/distribution.xml" --resources "$work/resources" \
    --package-path "$work" --identifier "$bundle_id" --version "$version" "$out.partial"

# 4. Notarise and staple, so that Gatekeeper accepts the package offline too.
if [ -n "${SORVEL_NOTARY_PROFILE:-}" ]; then
    keychain=()
    [ -n "${SORVEL_NOTARY_KEYCHAIN:-}" ] && keychain=(--keychain "$SORVEL_NOTARY_KEYCHAIN")
    xcrun notarytool submit "$out.partial" --keychain-profile "$SORVEL_NOTARY_PROFILE" ${keychain[@]+"${keychain[@]}"} --wait
    xcrun stapler staple "$out.partial"
    spctl --assess --type install --verbose "$out.partial"
fi
mv -f "$out.partial" "$out"
echo "$out"
