#!/usr/bin/env bash
# The notices say what the build did: the Debian copyright file names as linked dynamically exactly the
# libraries of that list the plug-in module links (a JUCE tree that compiles its own libpng, libjpeg
# and zlib in must not be described as linking them), and the typefaces are described as cut down or
# whole as the embedded files are (compared with the font packages' own files).
#   tests/package/notices_checks.sh BUILD_DIR MODULE ORIGINAL=EMBEDDED...
# MODULE is the built plug-in module (Linux ELF); each ORIGINAL=EMBEDDED pairs a font package's file
# with the file the build embedded from it.
set -uo pipefail
build=$1 module=$2
shift 2
copyright=$build/packaging/copyright notices=$build/packaging/NOTICES.txt

# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"

# The sentence, joined onto one line, and the libraries the module names as NEEDED.
sentence=$(tr '\n' ' ' <"$copyright" | grep -o 'Libraries linked dynamically ([^)]*)' || true)
check "the copyright file has the dynamic-libraries sentence" test -n "$sentence"
needed=$(objdump -p "$module" | awk '$1 == "NEEDED" { print $2 }')
for entry in libpng:libpng16.so libjpeg:libjpeg.so zlib:libz.so fontconfig:libfontconfig.so FreeType:libfreetype.so; do
    name=${entry%%:*} soname=${entry#*:}
    if grep -q "^$soname" <<<"$needed"; then
        check "$name: linked, and named as linked dynamically" grep -qw "$name" <<<"$sentence"
    else
        check "$name: not linked, and not named as linked dynamically" bash -c "! grep -qw '$name' <<<'$sentence'"
    fi
done

# Each embedded typeface against its package's file: identical means whole.
for pair in "$@"; do
    original=${pair%%=*} embedded=${pair#*=}
    family=$(basename "$embedded" | sed 's/-.*//')
    if cmp -s "$embedded" "$original"; then form="whole"; else form="cut down to Latin characters"; fi
    for file in "$copyright" "$notices"; do
        check "$(basename "$file") says the $family typeface is embedded $form" \
            bash -c "tr '\n' ' ' <'$file' | tr -s ' ' | grep -q 'The $family typeface, embedded in the editor $form'"
    done
done

# The CLAP headers compiled in, under their MIT (Expat) licence, whose text comes with the notices.
for file in "$copyright" "$notices"; do
    check "$(basename "$file") names the CLAP headers and their MIT (Expat) licence" \
        bash -c "tr '\n' ' ' <'$file' | tr -s ' ' | grep -q 'CLAP: the headers the CLAP plug-in compiles in.\{0,160\}Alexandre BIQUE. Licen[cs]e: Expat'"
done
check "copyright has the Expat licence's paragraph" grep -qx 'License: Expat' "$copyright"
check "NOTICES.txt carries the MIT licence's text" grep -q 'Permission is hereby granted, free of charge' "$notices"

checks_summary
