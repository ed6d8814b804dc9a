#!/usr/bin/env bash
# Debian's own LV2 tools on the built bundle: lilv must list and read it under its real URI, and the
# Turtle files must validate against the LV2 schemas except for the findings listed in
# known-sord-findings.txt, which come from the files JUCE 7.0.5 generates (see the README).
set -euo pipefail
#   lv2_tools.sh BUNDLE URI VERSION EMAIL
bundle=$(realpath "$1")
uri=$2 version=$3 email=$4
here=$(cd "$(dirname "$0")" && pwd)
export HOME=$(mktemp -d) LV2_PATH=$(dirname "$bundle")
passed=0 failed=0
check() { if "$@"; then passed=$((passed + 1)); else echo "FAILED: $*"; failed=$((failed + 1)); fi; }

check grep -qx "$uri" <(lv2ls)
info=$(lv2info "$uri")
check grep -q "Name: *Sorvel" <<<"$info"
check grep -q "Author: *quillane" <<<"$info"
check grep -qx "[[:space:]]*Author Email: *mailto:$email" <<<"$info"   # a mailto: URI, not a path in the bundle
check grep -q "Symbol: *audio_in_1" <<<"$info"
check grep -q "rdfs:label \"Cutoff\"" "$bundle/dsp.ttl"   # parameters travel as patch:Parameter properties
check grep -q "doap:revision \"$version\"" "$bundle/dsp.ttl"    # the version, which JUCE's LV2 hosting does not read

# Only the schemas lv2-dev installs: other plug-ins' bundles in /usr/lib/lv2 are not schemas.
schemas=$(dpkg -L lv2-dev | grep '^/usr/lib/lv2/.*\.ttl$')
findings=$(sord_validate $schemas "$bundle"/*.ttl 2>&1 | grep '^error:' | sort -u || true)
unexpected=$(grep -vxF -f "$here/known-sord-findings.txt" <<<"$findings" || true)
if [ -n "$unexpected" ]; then
    echo "sord_validate reported:"; echo "$unexpected"
fi
check test -z "$unexpected"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
