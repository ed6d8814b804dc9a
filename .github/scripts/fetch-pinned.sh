#!/usr/bin/env bash
# JUCE, GoogleTest, pluginval and the CLAP headers beside the checkout, each at the commit the workflow
# pins (its env: JUCE_COMMIT, GOOGLETEST_COMMIT, PLUGINVAL_COMMIT, CLAP_COMMIT), with their submodules
# at the commits they pin.
set -euo pipefail
fetch() { # folder, repository, commit
    git init -q "$1"
    git -C "$1" fetch -q --depth 1 "$2" "$3"
    git -C "$1" checkout -q FETCH_HEAD
    git -C "$1" submodule update -q --init --recursive --depth 1
}
fetch ../JUCE https://github.com/juce-framework/JUCE "$JUCE_COMMIT"
fetch ../googletest https://github.com/google/googletest "$GOOGLETEST_COMMIT"
fetch ../pluginval https://github.com/Tracktion/pluginval "$PLUGINVAL_COMMIT"
fetch ../clap https://github.com/free-audio/clap "$CLAP_COMMIT"
