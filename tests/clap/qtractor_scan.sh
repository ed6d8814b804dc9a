#!/usr/bin/env bash
# Qtractor's own plug-in scanner (Debian's qtractor, installed here when missing) on the built
# Sorvel.clap: it loads the file through clap_entry as Qtractor does when it scans its CLAP paths,
# and must list the plug-in by name with two audio inputs and outputs, no MIDI and four parameters.
#   tests/clap/qtractor_scan.sh SORVEL.CLAP
set -euo pipefail
plugin=$1
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../scripts/install-packages.sh" qtractor >&2
scanner=$(dpkg -L qtractor | grep '/qtractor_plugin_scan$' | head -1)
[ -x "$scanner" ] || { echo "qtractor has no qtractor_plugin_scan" >&2; exit 1; }

# One line a plug-in: CLAP|name|audio ins:outs|MIDI ins:outs|parameters:outputs|flags|path|index|id
listed=$(echo "CLAP:$plugin" | timeout 60 "$scanner")
echo "$listed"
# shellcheck source=tests/support/checks.sh
. "$here/../support/checks.sh"
check "Qtractor's scanner lists one plug-in in the file" test "$(grep -c '^CLAP|' <<<"$listed")" = 1
IFS='|' read -r format name audio midi params flags path index _ <<<"$listed"
check "... a CLAP plug-in named Sorvel" test "$format|$name" = "CLAP|Sorvel"
check "... stereo in and out ($audio), no MIDI ($midi)" test "$audio|$midi" = "2:2|0:0"
check "... four parameters, no output parameters ($params)" test "$params" = "4:0"
check "... real-time capable ($flags)" grep -qw RT <<<"${flags//,/ }"
check "... in this file, at index 0" test "$path|$index" = "$plugin|0"
checks_summary
