#!/usr/bin/env bash
# Installs everything a build needs on Debian 12 or 13: compilers, JUCE, test libraries, font packages.
# Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    juce-modules-source juce-tools
    libgtest-dev googletest libbenchmark-dev
    fonttools
    xvfb xauth xdotool x11-utils imagemagick python3-xlib
    clang libclang-rt-dev lv2-dev lilv-utils sordi
    jalv jackd2 python3-jack-client python3-numpy
    dpkg-dev file lintian desktop-file-utils man-db
    shellcheck python3-yaml
)
# Debian 13 moved JACK's command-line tools (jack_lsp) out of jackd2.
. /etc/os-release
[ "${ID:-}" = debian ] && [ "${VERSION_ID:-0}" -ge 13 ] && packages+=(jack-example-tools)
# Node and npm may come from elsewhere than Debian on some machines; either will do.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

scripts/install-packages.sh "${packages[@]}"

# The editor's fonts, pinned by package-lock.json.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --ignore-scripts --loglevel=error
fi
