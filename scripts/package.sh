#!/usr/bin/env bash
# Builds Sorvel's release files into dist/, each named with the project's version:
#   sorvel_<version>_amd64.deb               Debian package (plug-ins, Standalone, sorvel-render, docs)
#   Sorvel-<version>-linux-x64.tar.gz        the same binaries for copying by hand
#   Sorvel-<version>-windows-x64-setup.exe   Windows installer (NSIS, 64-bit)
#   Sorvel-<version>-windows-x64.zip         the Windows VST3 bundle for installing by hand
#
#   scripts/package.sh [--preset NAME] [--linux | --windows] [--out DIR]
#
#   --preset NAME  the CMake preset whose build the Linux files come from (default: release, on JUCE 8;
#                  release-juce7 builds them on JUCE 7); the test suite passes its own "test" build so
#                  that nothing is compiled twice
#   --linux        the Linux files;  --windows  the Windows files (without either: both)
#   --out DIR      where the files go (default: dist)
#
# Each file carries the licence texts of the build it comes from (LICENSE: the licence the binaries
# are conveyed under, AGPL-3.0 for JUCE 8 builds and GPL-3.0 for JUCE 7 builds; COPYRIGHT: every
# component with its notice). The Windows files come from the mingw-w64 cross build (made here if
# needed), which is on JUCE 7 because JUCE 8 refuses MinGW. Timestamps come
# from the last commit (SOURCE_DATE_EPOCH), so the same commit packs to the same bytes. Files are made
# in a scratch folder and moved into the output folder only when all of them are complete.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "package.sh: $*" >&2; exit 2; }

preset=release out=dist linux=0 windows=0
while [ $# -gt 0 ]; do
    case "$1" in
        --preset) [ $# -ge 2 ] || fail "--preset needs a preset name"; preset=$2; shift 2 ;;
        --out) [ $# -ge 2 ] || fail "--out needs a folder"; out=$2; shift 2 ;;
        --linux) linux=1; shift ;;
        --windows) windows=1; shift ;;
        -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) fail "unknown option $1 (see --help)" ;;
    esac
done
case "$preset" in *[!A-Za-z0-9_-]* | "") fail "not a preset name: $preset" ;; esac
[ "$linux" = 0 ] && [ "$windows" = 0 ] && linux=1 windows=1

# Each tool with the Debian package that brings it.
need=(cmake:cmake gzip:gzip tar:tar git:git)
[ "$linux" = 1 ] && need+=(dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev dpkg-architecture:dpkg-dev strip:binutils objdump:binutils file:file)
[ "$windows" = 1 ] && need+=(x86_64-w64-mingw32-g++-posix:mingw-w64 makensis:nsis python3:python3 dpkg-source:dpkg-dev)
for entry in "${need[@]}"; do
    tool=${entry%%:*} package=${entry#*:}
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing; install it with: scripts/install-packages.sh $package"
done

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export TZ=UTC LC_ALL=C
umask 022

stage=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/files"

# Every file and folder carries the commit's time, so archives do not depend on when they were made.
settle_times() { find "$@" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

if [ "$linux" = 1 ]; then
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target Sorvel_VST3 Sorvel_LV2 Sorvel_CLAP Sorvel_Standalone sorvel-render sorvel_packaging_files
    build=build/$preset
    # shellcheck source=packaging/package.env.in
    . "$build/packaging/package.env"
    arch=$(dpkg-architecture -qDEB_HOST_ARCH)

    root=$stage/deb
    DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
    # As dh_strip and dh_fixperms do: no symbols or build notes in what users install, and plug-in
    # modules are loaded, not run.
    while IFS= read -r -d '' f; do
        if file -b "$f" | grep -q '^ELF'; then
            strip --remove-section=.comment --remove-section=.note --strip-unneeded "$f"
        fi
    done < <(find "$root" -type f -print0)
    find "$root" -type f \( -name '*.so' -o -name '*.clap' \) -exec chmod 0644 {} +

    # Dependencies from what the binaries link, as Debian's own tools compute them.
    mkdir -p "$stage/shlibs/debian" "$root/DEBIAN"
    printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$stage/shlibs/debian/control"
    binaries=()
    while IFS= read -r -d '' f; do file -b "$f" | grep -q '^ELF' && binaries+=("$(realpath "$f")"); done < <(find "$root" -type f -print0)
    depends=$(cd "$stage/shlibs" && dpkg-shlibdeps -O "${binaries[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
    [ -n "$depends" ] || fail "dpkg-shlibdeps found no dependencies"
    # The same libraries for the archive's note, each with its package on Debian 12 and on Debian 13,
    # which renamed the libraries whose interface carries a time_t (adding t64).
    renamed_t64=" libasound2 libpng16-16 "
    libraries="" listed="" multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    depends_names=$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/^ *//; s/[ :].*//')
    for soname in $(for f in "${binaries[@]}"; do objdump -p "$f" | awk '$1 == "NEEDED" { print $2 }'; done | sort -u); do
        package=$( (dpkg-query -S "/usr/lib/$multiarch/$soname" || dpkg-query -S "/lib/$multiarch/$soname") 2>/dev/null | head -1 | cut -d: -f1)
        [ -n "$package" ] || fail "no installed package has $soname"
        grep -qxF "$package" <<<"$depends_names" || fail "$soname comes from $package, which Depends does not name"
        bookworm=${package%t64}
        trixie=$bookworm
        [[ $renamed_t64 == *" $bookworm "* ]] && trixie=${bookworm}t64
        libraries+=$(printf '    %-22s %-20s %s' "$soname" "$bookworm" "$trixie")$'\n'
        listed+=" $package "
    done
    for package in $depends_names; do
        [[ ${listed:-} == *" $package "* ]] || fail "Depends names $package, which no library of the binaries comes from"
    done
    # JUCE opens the X11 libraries (for the editor and the Standalone's window) and JACK at run time,
    # where dpkg-shlibdeps cannot see them: a desktop has them, so they are recommended, not required.
    recommends="libx11-6, libxcursor1, libxext6, libxinerama1, libxrandr2, libxrender1, libxss1"
    suggests="libjack-jackd2-0 | libjack0"

    cat >"$root/DEBIAN/control" <<EOF
Package: $name
Version: $version
Architecture: $arch
Maintainer: $company <$email>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Recommends: $recommends
Suggests: $suggests
Section: sound
Priority: optional
Homepage: $homepage${juce_debian_source:+
Built-Using: $juce_debian_source}
Description: $summary
 Sorvel is a resonant second-order low-pass filter with a wet/dry mix and an
 output gain. Its editor is a scalable panel around a live graph of the
 filter's response, with a node to drag for cutoff and resonance.
 .
 This package contains the VST3, LV2 and CLAP plug-ins for audio workstations
 such as Ardour, Reaper, Bitwig Studio, Qtractor and Carla, the standalone
 application (sorvel) and an offline renderer for audio files (sorvel-render).
EOF
    (cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
    chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
    settle_times "$root"
    dpkg-deb --root-owner-group -Zxz --build "$root" "$stage/files/${name}_${version}_${arch}.deb" >/dev/null

    # The portable archive: the same stripped binaries and a short install note.
    folder=$product-$version-linux-x64
    portable=$stage/$folder
    mkdir -p "$portable"
    cp -R "$root/usr/$vst3_dir/$product.vst3" "$root/usr/$lv2_dir/$product.lv2" "$root/usr/$clap_dir/$product.clap" "$portable/"
    cp "$root/usr/bin/sorvel" "$portable/$product"
    cp "$root/usr/bin/sorvel-render" "$portable/"
    cp "$build/packaging/LICENSE.txt" "$portable/LICENSE"
    cp "$build/packaging/NOTICES.txt" "$portable/COPYRIGHT"
    awk -v version="$version" -v libraries="$libraries" -v licence="$licence" '
        { gsub(/@VERSION@/, version); gsub(/@LICENCE@/, licence) }
        /^@LIBRARIES@$/ { printf "%s", libraries; next } { print }' packaging/linux/INSTALL.txt >"$portable/INSTALL.txt"
    settle_times "$portable"
    tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" -C "$stage" -cf - "$folder" \
        | gzip -9n >"$stage/files/$folder.tar.gz"
fi

if [ "$windows" = 1 ]; then
    # The mingw-w64 cross build, as windows/test.sh makes it (nothing to do when it is up to date).
    windows/build-deps.sh build/windows-deps
    cmake --preset windows-cross >/dev/null
    cmake --build --preset windows-cross --target Sorvel_VST3 Sorvel_CLAP sorvel_module_users
    packaging/windows/make-windows-files.sh build/windows-cross "$stage/files"
fi

# All files are complete: only now do they reach the output folder, each under a temporary name first
# and renamed in place, so that no reader ever sees part of one.
mkdir -p "$out"
for f in "$stage"/files/*; do
    target=$out/$(basename "$f")
    cp "$f" "$target.partial"
    mv -f "$target.partial" "$target"
    echo "$target"
done
