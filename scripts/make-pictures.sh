#!/usr/bin/env bash
# Renders the picture of the editor that the README shows (docs/editor.png) from the test build
# (JUCE 8), with the code the test suite checks it with (DocumentedPicture.IsWhatThisBuildDraws),
# then runs that check. Run it after a change of the editor's drawing or of the version, and commit
# the picture.
#   scripts/make-pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
cmake --preset test >/dev/null
cmake --build --preset test --target sorvel_editor_tests

in_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; fi
}

tests=$PWD/build/test/tests
filter='DocumentedPicture.*'
if ! "$tests/sorvel_editor_tests" --gtest_list_tests --gtest_filter="$filter" | grep -q IsWhatThisBuildDraws; then
    echo "make-pictures.sh: this test build has no picture check (it is made on Linux with Debian's JUCE 8 only)" >&2
    exit 1
fi
# From the tests' own folder, where they leave their other renders.
(cd "$tests" && SORVEL_WRITE_PICTURES=1 in_display ./sorvel_editor_tests --gtest_filter="$filter" --gtest_brief=1)
(cd "$tests" && in_display ./sorvel_editor_tests --gtest_filter="$filter" --gtest_brief=1)
echo "Wrote docs/editor.png; commit it."
