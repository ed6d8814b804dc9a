#!/usr/bin/env bash
# The Windows release files from a Windows build (the mingw-w64 cross build here, the MSVC build on
# GitHub's Windows machines), one recipe for both:
#   packaging/windows/make-windows-files.sh BUILD_DIR OUT_DIR
# writes OUT_DIR/<product>-<version>-windows-x64-setup.exe (the NSIS installer) and
# OUT_DIR/<product>-<version>-windows-x64.zip (a folder of that name holding the Sorvel.vst3 bundle,
# the Sorvel.clap file, LICENSE.txt and COPYRIGHT.txt). The texts get CRLF line ends, as Windows readers expect; every file
# carries the last commit's time (SOURCE_DATE_EPOCH), so the same commit packs to the same bytes.
# Needs makensis, and Python 3 for the zip (Git Bash on Windows has no zip program).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR OUT_DIR" >&2; exit 2; }
build=$1 out=$2
[ -f "$build/packaging/package.env" ] || { echo "make-windows-files.sh: no configured build in $build" >&2; exit 2; }
# shellcheck source=packaging/package.env.in
. "$build/packaging/package.env"
[ -d "$vst3_bundle" ] || { echo "make-windows-files.sh: the build has no $vst3_bundle yet" >&2; exit 2; }
[ -f "$clap_bundle" ] || { echo "make-windows-files.sh: the build has no $clap_bundle yet" >&2; exit 2; }
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

python=python3
"$python" -c 'import zipfile' 2>/dev/null || python=python # what Windows calls it

stage=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-windows-files.XXXXXX")
trap 'rm -rf "$stage"' EXIT
folder=$stage/$product-$version-windows-x64
mkdir -p "$folder"
cp -R "$vst3_bundle" "$folder/"
cp "$clap_bundle" "$folder/"
sed 's/$/\r/' "$build/packaging/LICENSE.txt" >"$folder/LICENSE.txt"
sed 's/$/\r/' "$build/packaging/NOTICES.txt" >"$folder/COPYRIGHT.txt"
find "$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$out"
"$here/make-installer.sh" "$build" "$folder" "$out/$product-$version-windows-x64-setup.exe"

# Entries sorted by name, each stamped with the commit's time, with no extra fields: the same bytes
# from the same files on every machine.
"$python" - "$stage" "$product-$version-windows-x64" "$out/$product-$version-windows-x64.zip" <<'PY'
import os, sys, time, zipfile
root, top, target = sys.argv[1:4]
stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6]
paths = []
for folder, folders, files in os.walk(os.path.join(root, top)):
    paths += [os.path.join(folder, name) for name in files]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for path in sorted(paths, key=lambda p: os.path.relpath(p, root).replace(os.sep, "/")):
        entry = zipfile.ZipInfo(os.path.relpath(path, root).replace(os.sep, "/"), stamp)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.external_attr = 0o644 << 16
        with open(path, "rb") as source:
            archive.writestr(entry, source.read())
PY
