#!/usr/bin/env bash
# Builds the Windows installer (Sorvel.nsi) from a Windows build:
#   packaging/windows/make-installer.sh BUILD_DIR STAGE OUTFILE [VERSION]
# BUILD_DIR is the Windows build (its packaging/package.env, which names the module-users program it
# built); STAGE holds what the installer carries: the Sorvel.vst3 bundle, the Sorvel.clap file,
# LICENSE.txt and COPYRIGHT.txt.
# VERSION, for the installer checks only, replaces the build's own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1") stage=$(realpath "$2") outfile=$(realpath -m "$3") # makensis works in its script's folder
# shellcheck source=packaging/package.env.in
. "$build/packaging/package.env"
version=${4:-$version}

makensis -V2 -INPUTCHARSET UTF8 \
    "-DPRODUCT=$product" "-DVERSION=$version" "-DPUBLISHER=$company" "-DBUNDLE_ID=$bundle_id" \
    "-DCOPYRIGHT_NOTICE=$copyright" "-DHOMEPAGE=$homepage" "-DBUNDLE=$stage/$product.vst3" "-DCLAP=$stage/$product.clap" \
    "-DLICENSE=$stage/LICENSE.txt" "-DCOPYRIGHT=$stage/COPYRIGHT.txt" \
    "-DMODULE_USERS=$(realpath "$module_users")" "-DOUTFILE=$outfile" "$here/Sorvel.nsi"
