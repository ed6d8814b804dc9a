#!/usr/bin/env bash
# A plug-in binary exports its entry points and nothing else. A host that loads plug-ins into one
# global namespace (RTLD_GLOBAL) would otherwise bind another plug-in's symbols of the same name to ours,
# or ours to theirs: JUCE's BinaryData of the embedded fonts, the C++ library's template instances.
#   exported_symbols.sh BINARY ENTRY_POINT...
set -euo pipefail
if [ $# -lt 2 ] || [ ! -f "$1" ]; then echo "usage: $0 BINARY ENTRY_POINT..." >&2; exit 2; fi
binary=$1; shift
exported=$(nm -D --defined-only "$binary" | awk 'NF >= 3 { print $NF }' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$exported" != "$expected" ]; then
    echo "$binary exports $(wc -l <<<"$exported") symbols, not only $*:"
    diff <(echo "$expected") <(echo "$exported") | sed -n 's/^> /  /p' | head -n 40
    exit 1
fi
echo "$binary exports exactly: $*"
