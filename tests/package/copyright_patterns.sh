#!/usr/bin/env bash
# Every Files: pattern of the Debian copyright file matches at least one file of this source tree, as
# DEP-5 reads patterns (relative to the top of the source; * and ? also match /).
#   tests/package/copyright_patterns.sh COPYRIGHT_FILE SOURCE_DIR
set -euo pipefail
copyright=$1
cd "$2"
files=$(git ls-files 2>/dev/null || find . -type f -not -path './.git/*' -not -path './build/*' -not -path './node_modules/*' | sed 's|^\./||')

# Files: fields, with their continuation lines, one pattern a line.
patterns=$(awk '/^Files:/ { on = 1; sub(/^Files:/, ""); print; next } on && /^[ \t]/ { print; next } { on = 0 }' "$copyright" \
           | tr ' \t' '\n\n' | grep -v '^$')
[ -n "$patterns" ] || { echo "no Files: patterns in $copyright"; exit 1; }
unmatched=0
while IFS= read -r pattern; do
    matched=0
    while IFS= read -r file; do
        # shellcheck disable=SC2053 # the pattern is a glob on purpose
        if [[ $file == $pattern ]]; then matched=1; break; fi
    done <<<"$files"
    if [ "$matched" = 1 ]; then echo "matches: $pattern"; else echo "MATCHES NOTHING: $pattern"; unmatched=$((unmatched + 1)); fi
done <<<"$patterns"
[ "$unmatched" -eq 0 ]
