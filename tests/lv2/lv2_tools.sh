#!/usr/bin/env bash
# Debian's own LV2 tools on the built bundle: lilv must list and read both plug-ins under their URIs,
# with the control ports a host shows and automates (range, default, unit, scale), 1.1's plug-in must
# keep every port and property 1.1 published, and the Turtle files must validate against the LV2
# schemas without a finding.
set -euo pipefail
#   lv2_tools.sh BUNDLE URI LEGACY_URI VERSION EMAIL
bundle=$(realpath "$1")
uri=$2 legacy=$3 version=$4 email=$5
export HOME=$(mktemp -d) LV2_PATH=$(dirname "$bundle")
trap 'rm -rf "$HOME"' EXIT
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"

check_command grep -qx "$uri" <(lv2ls)
check_command grep -qx "$legacy" <(lv2ls)
info=$(lv2info "$uri")
check_command grep -q "Name: *Sorvel$" <<<"$info"
check_command grep -q "Author: *quillane" <<<"$info"
check_command grep -qx "[[:space:]]*Author Email: *mailto:$email" <<<"$info"   # a mailto: URI, not a path in the bundle
check_command grep -q "doap:revision \"$version\"" "$bundle/dsp.ttl"    # the version, which JUCE's LV2 hosting does not read

# Every port as lilv reads it: index symbol minimum maximum default (the control ports in the units the
# editor shows: Hz, Q, percent, dB with its floor meaning silence, a tenth of a decibel below the
# quietest level the output plays, -40 dB).
ports() {
    awk '/^\tPort [0-9]+:/ { if (sym != "") print index_, sym, min, max, def; index_ = $2; sub(":", "", index_); sym = min = max = def = "-" }
         /^\t\tSymbol:/ { sym = $2 } /^\t\tMinimum:/ { min = $2 + 0 } /^\t\tMaximum:/ { max = $2 + 0 } /^\t\tDefault:/ { def = $2 + 0 }
         END { if (sym != "") print index_, sym, min, max, def }'
}
expected_ports="0 audio_in_1 - - -
1 audio_in_2 - - -
2 audio_out_1 - - -
3 audio_out_2 - - -
4 cutoff 20 20000 1000
5 resonance 0.50505 5 1
6 wetDry 0 100 100
7 output -40.1 0 -6.0206
8 enabled 0 1 1"
check_command diff <(echo "$expected_ports") <(ports <<<"$info")
# The output's floor is labelled as the silence it is: the one scale point, at the port's minimum.
scale_points=$(awk '/^\t\tScale Points:/ { list = 1; next } list && NF == 0 { list = 0 } list { print }' <<<"$info")
check "one scale point, the output's floor, labelled \"-inf dB\": $scale_points" \
    awk -v points="$scale_points" 'BEGIN { n = split(points, p, "\n"); exit !(n == 1 && p[1] ~ /^\t\t\t-40\.099998[0-9]* = "-inf dB"$/) }'

# What lilv does not print: the unit and scale of each control port, and the hosts' bypass.
triples=$(sordi -i turtle -o ntriples "$bundle/dsp.ttl" "file://$bundle/" 2>/dev/null)
port_facts() { # symbol -> its unit and properties, one per line, sorted
    awk -v s="\"$1\"" '$3 == s && $2 ~ /#symbol>$/ { node = $1 } { lines[NR] = $0 }
        END { for (i in lines) { split(lines[i], f, " "); if (f[1] == node && f[2] ~ /#(unit|portProperty|designation)>$/) print f[3] } }' <<<"$triples" | sort
}
own_unit() { # symbol symbol-of-unit render
    local node
    node=$(port_facts "$1" | grep "^_:")
    check_command grep -qF "$node <http://lv2plug.in/ns/extensions/units#symbol> \"$2\" ." <<<"$triples"
    check_command grep -qF "$node <http://lv2plug.in/ns/extensions/units#render> \"$3\" ." <<<"$triples"
}
# Whole hertz and whole percent are the steps the plug-in holds (lv2:integer), so a host holds them too.
check_command diff <(printf '%s\n' "<http://lv2plug.in/ns/ext/port-props#logarithmic>" "<http://lv2plug.in/ns/lv2core#integer>") \
                   <(port_facts cutoff | grep -v "^_:")
# Hz, Q, percent and dB are units of the plug-in's own, which hosts that print units render as
# "1000 Hz", "Q 1.00", "100 %" and "-6.0 dB" (LV2's own render six decimals, and a host knows them
# only where LV2's units bundle happens to be installed).
own_unit cutoff Hz "%.0f Hz"
own_unit resonance Q "Q %.2f"
own_unit wetDry % "%.0f %%"
own_unit output dB "%.1f dB"
check_command grep -qx "<http://lv2plug.in/ns/lv2core#integer>" <(port_facts wetDry)
# The licence the binary is conveyed under.
check_command grep -qE "<$uri> <http://usefulinc.com/ns/doap#license> <http://spdx.org/licenses/A?GPL-3.0-only> ." <<<"$triples"
check_command grep -qx "<http://lv2plug.in/ns/lv2core#enabled>" <(port_facts enabled)   # the designation hosts bypass with
# The new plug-in replaces 1.1's, which hosts then keep out of their plug-in lists.
check_command grep -qF "<$uri> <http://purl.org/dc/terms/replaces> <$legacy> ." <<<"$triples"

# 1.1's plug-in: its ports by symbol and type, and its four patch properties.
legacy_info=$(lv2info "$legacy")
check_command diff <(printf '%s\n' audio_in_1 audio_in_2 audio_out_1 audio_out_2 in out latency freeWheeling enabled) \
           <(ports <<<"$legacy_info" | awk '{ print $2 }')
for id in cutoff resonance wetDry output; do
    check_command grep -qF "<$legacy> <http://lv2plug.in/ns/ext/patch#writable> <$legacy:$id> ." <<<"$triples"
done

# Only the schemas lv2-dev installs: other plug-ins' bundles in /usr/lib/lv2 are not schemas.
schemas=$(dpkg -L lv2-dev | grep '^/usr/lib/lv2/.*\.ttl$')
findings=$(sord_validate $schemas "$bundle"/*.ttl 2>&1 | grep -v '^Found 0 errors' || true)
if [ -n "$findings" ]; then
    echo "sord_validate reported:"; echo "$findings"
fi
check_command test -z "$findings"

checks_summary
