#!/usr/bin/env bash
# The Windows installer and zip under wine, as users meet them: a silent install checked file by
# file and in the registry; the installed module run by our VST3 host, the installed CLAP by our CLAP
# host harness; an upgrade to the next version
# over it; a downgrade, refused silently and then allowed; an install and an uninstall while a program
# holds the module loaded (refused, nothing touched, the program named); an install and an uninstall
# whose move of the bundle fails (nothing touched, the entry kept); an uninstall leaving nothing.
#   windows/installer-checks.sh    after windows/test.sh has built the module, its helpers and dist/
set -euo pipefail
cd "$(dirname "$0")/.."
# One display for every wine program of the run: the first program of a wine prefix sets up its
# desktop, and one started without a display would leave the others none.
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"

build=build/windows-cross
# shellcheck source=packaging/package.env.in
. "$build/packaging/package.env"
setup=dist/$product-$version-windows-x64-setup.exe
zip=dist/$product-$version-windows-x64.zip
module=$build/Sorvel_artefacts/Release/VST3/$product.vst3/Contents/x86_64-win/$product.vst3
clap=$build/Sorvel_artefacts/Release/CLAP/$product.clap
clap_harness=$build/tests/clap/sorvel_clap_harness.exe
host=$build/windows/host/sorvel_vst3_host.exe
holder=$build/windows/host/sorvel_hold_module.exe
users=$module_users
reference=build/windows-reference

# shellcheck source=tests/support/checks.sh
. tests/support/checks.sh

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/sorvel-wine.XXXXXX)
work=$(mktemp -d /tmp/sorvel-installer.XXXXXX)
release_holder() { touch "$work/release"; }
trap 'release_holder; wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$work"' EXIT

# A Windows program run to its end, with its exit code; stdout without CR.
wine_exit() { local code=0; wine "$@" </dev/null 2>/dev/null | tr -d '\r' || code=$?; wineserver -w || true; return "$code"; }
exit_code() { local code=0; "$@" >/dev/null || code=$?; echo "$code"; }
windows_path() { echo "Z:$(realpath "$1" | tr / '\\')"; }

vst3_folder="$WINEPREFIX/drive_c/Program Files/Common Files/VST3"
bundle="$vst3_folder/$product.vst3"
installed="$bundle/Contents/x86_64-win/$product.vst3"
installed_windows='C:\Program Files\Common Files\VST3\'"$product"'.vst3\Contents\x86_64-win\'"$product"'.vst3'
clap_folder="$WINEPREFIX/drive_c/Program Files/Common Files/CLAP"
installed_clap="$clap_folder/$product.clap"
installed_clap_windows='C:\Program Files\Common Files\CLAP\'"$product"'.clap'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
key="$uninstall\\$bundle_id"
registry() { wine reg query "$1" /reg:"${2:-64}" 2>/dev/null | tr -d '\r' || true; }
installed_version() { registry "$key" | sed -nE 's/.*DisplayVersion +REG_SZ +(.*)$/\1/p'; }
entries() { for k in "$key" "$uninstall\\$product"; do registry "$k" | grep -q DisplayName && echo "$k"; done | wc -l; }

# The next version's installer: the same module, with a file the current bundle lacks, so that what
# is installed shows which installer put it there.
IFS=. read -r major minor patch <<<"$version"
next=$major.$minor.$((patch + 1))
mkdir -p "$work/next"
cp -R "$(dirname "$(dirname "$(dirname "$module")")")" "$work/next/"
mkdir -p "$work/next/$product.vst3/Contents/Resources"
echo "$next" >"$work/next/$product.vst3/Contents/Resources/version.txt"
cp "$clap" "$build/packaging/LICENSE.txt" "$build/packaging/NOTICES.txt" "$work/next/"
mv "$work/next/NOTICES.txt" "$work/next/COPYRIGHT.txt"
packaging/windows/make-installer.sh "$build" "$work/next" "$work/next-setup.exe" "$next" >/dev/null

echo "== a first install (over 1.1.0's uninstall entry, which named the bare product)"
wine reg add "$uninstall\\$product" /v Publisher /d "$company" /f /reg:64 >/dev/null 2>&1
wine reg add "$uninstall\\$product" /v DisplayName /d "$product" /f /reg:64 >/dev/null 2>&1
wine reg add "$uninstall\\$product" /v DisplayVersion /d 1.1.0 /f /reg:64 >/dev/null 2>&1
wineserver -w || true
check "silent install exits 0" test "$(exit_code wine_exit "$(windows_path "$setup")" /S)" = 0
check "it puts the module at C:\\Program Files\\Common Files\\VST3\\$product.vst3\\Contents\\x86_64-win" test -f "$installed"
check "the installed module is the built one" cmp -s "$installed" "$module"
check "it puts the CLAP plug-in at C:\\Program Files\\Common Files\\CLAP\\$product.clap, the built one" cmp -s "$installed_clap" "$clap"
check "one uninstall entry, keyed by the bundle ID ($bundle_id)" test "$(entries)" = 1
registered=$(registry "$key")
for value in "DisplayName.*$product" "DisplayVersion.*$version" "Publisher.*$company" "UninstallString.*Uninstall $product.exe" \
             "QuietUninstallString.*/S" "EstimatedSize.*0x[1-9a-f]"; do
    check "Add/Remove Programs entry in the 64-bit view: $value" grep -qE "$value" <<<"$registered"
done
check "no entry in the 32-bit view" bash -c "! grep -q DisplayName <<<'$(registry "$key" 32)'"
copyright_notice=$(strings -el "$setup" | grep -A1 -x LegalCopyright | tail -1)
check "the installer's LegalCopyright is a copyright notice ($copyright_notice)" test "$copyright_notice" = "$copyright"

unzip -q -o "$zip" -d "$work/zip"
check "the zip holds the same module bytes" cmp -s "$installed" "$work/zip/$product-$version-windows-x64/$product.vst3/Contents/x86_64-win/$product.vst3"
check "the zip holds the same CLAP bytes" cmp -s "$installed_clap" "$work/zip/$product-$version-windows-x64/$product.clap"
for file in LICENSE.txt COPYRIGHT.txt; do
    check "the zip and the install folder hold $file" bash -c "test -s '$work/zip/$product-$version-windows-x64/$file' \
        && cmp -s '$work/zip/$product-$version-windows-x64/$file' '$WINEPREFIX/drive_c/Program Files/$company/$product/$file'"
done
notices="$work/zip/$product-$version-windows-x64/COPYRIGHT.txt"
for notice in "GCC RUNTIME LIBRARY EXCEPTION" "winpthreads" "Independent JPEG Group" "PNG Reference Library" "Jean-loup Gailly" \
              "GNU GENERAL PUBLIC LICENSE" "SIL OPEN FONT LICENSE"; do
    check "COPYRIGHT.txt carries the notice: $notice" grep -q "$notice" "$notices"
done
# Debian's notices refer to /usr/share/common-licenses, which Windows has not: each text referred to
# follows in full (the GPL's is the one at the end).
missing_texts() {
    local text
    text=$(tr -d '\r' <"$notices")
    grep -oE '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' <<<"$text" | sort -u | while read -r path; do
        [[ $path =~ /GPL(-3)?$ ]] || grep -qxF "$path, which the notices above refer to" <<<"$text" || echo "$path"
    done
}
missing=$(missing_texts | tr '\n' ' ')
check "... and every licence text it refers to by a Debian path${missing:+ (missing: $missing)}" test -z "$missing"

wine_exit "$host" "$installed_windows" "$(windows_path "$reference")" >"$work/installed-host.log" || true
installed_summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$work/installed-host.log" || echo "no summary")
grep '^FAIL' "$work/installed-host.log" || true
check "the host loads the installed module and passes its checks ($installed_summary)" \
    grep -qE '^[0-9]+ passed, 0 failed$' "$work/installed-host.log"

SORVEL_CLAP_BUNDLE=$installed_clap_windows wine_exit "$clap_harness" >"$work/installed-clap.log" 2>&1 || true
clap_summary=$(grep -E '^\[  PASSED  \]|^\[  FAILED  \]' "$work/installed-clap.log" | tr '\n' ' ')
check "the CLAP host harness passes on the installed CLAP (${clap_summary:-no summary})" \
    bash -c "grep -q '^\[  PASSED  \]' '$work/installed-clap.log' && ! grep -q '^\[  FAILED  \]' '$work/installed-clap.log'"

echo "== the next version ($next) over it"
check "silent install exits 0" test "$(exit_code wine_exit "$(windows_path "$work/next-setup.exe")" /S)" = 0
check "the bundle is the next version's" test -f "$bundle/Contents/Resources/version.txt"
check "one uninstall entry, of version $next" test "$(entries):$(installed_version)" = "1:$next"
check "nothing is left beside the bundle" test "$(ls "$vst3_folder")" = "$product.vst3"
check "... nor beside the CLAP plug-in" test "$(ls "$clap_folder")" = "$product.clap"

echo "== back to $version"
check "silently, an older version is refused with exit code 3" \
    test "$(exit_code wine_exit "$(windows_path "$setup")" /S)" = 3
check "... leaving $next installed" test "$(installed_version)" = "$next" -a -f "$bundle/Contents/Resources/version.txt"
check "with /ALLOWDOWNGRADE it installs" test "$(exit_code wine_exit "$(windows_path "$setup")" /S /ALLOWDOWNGRADE)" = 0
check "... the whole bundle of $version, no file of $next left in it" \
    bash -c "cmp -s '$installed' '$module' && test ! -e '$bundle/Contents/Resources/version.txt'"
check "... one uninstall entry, of version $version" test "$(entries):$(installed_version)" = "1:$version"

echo "== while a program holds the module loaded"
before=$(cd "$bundle" && find . -type f -exec sha256sum {} + | sort)
wine "$holder" "$installed_windows" "$(windows_path "$work")\\ready" "$(windows_path "$work")\\release" >/dev/null 2>&1 &
holder_pid=$!
for _ in $(seq 300); do [ -e "$work/ready" ] && break; sleep 0.1; done
check "the holder has loaded the module" test -e "$work/ready"
named=$(wine "$users" "$installed_windows" 2>/dev/null | tr -d '\r' || true)
check "module-users names the program that has it loaded (${named:-nothing})" grep -qx "sorvel_hold_module.exe" <<<"$named"
code=$(exit_code wine "$(windows_path "$work/next-setup.exe")" /S)
check "silent install exits with code 4 (in use)" test "$code" = 4
check "... and leaves the installed bundle exactly as it was" \
    test "$(cd "$bundle" && find . -type f -exec sha256sum {} + | sort)" = "$before"
check "... and nothing beside it" test "$(ls "$vst3_folder")" = "$product.vst3"
check "... and its entry at version $version" test "$(installed_version)" = "$version"
# Run in place (_?=, which must stand unquoted at the end of the command line, so a batch file
# writes it), so that its exit code is the uninstall's.
folder_windows='C:\Program Files\'"$company"'\'"$product"
printf '"%s\\Uninstall %s.exe" /S _?=%s\r\nexit /b %%errorlevel%%\r\n' "$folder_windows" "$product" "$folder_windows" >"$work/uninstall.bat"
code=$(exit_code wine cmd /c "$(windows_path "$work/uninstall.bat")")
check "silent uninstall exits with code 4 (in use)" test "$code" = 4
check "... and leaves the bundle as it was" test "$(cd "$bundle" && find . -type f -exec sha256sum {} + | sort)" = "$before"
release_holder
wait "$holder_pid" || true
wineserver -w || true
check "once it is closed, the install goes through" test "$(exit_code wine_exit "$(windows_path "$work/next-setup.exe")" /S)" = 0
check "... to version $next" test "$(installed_version)" = "$next" -a -f "$bundle/Contents/Resources/version.txt"

echo "== while a program holds the CLAP plug-in loaded"
rm -f "$work/ready" "$work/release"
before=$(cd "$bundle" && find . -type f -exec sha256sum {} + | sort)
wine "$holder" "$installed_clap_windows" "$(windows_path "$work")\\ready" "$(windows_path "$work")\\release" >/dev/null 2>&1 &
holder_pid=$!
for _ in $(seq 300); do [ -e "$work/ready" ] && break; sleep 0.1; done
check "the holder has loaded the CLAP plug-in" test -e "$work/ready"
check "silent install exits with code 4 (in use)" test "$(exit_code wine "$(windows_path "$setup")" /S /ALLOWDOWNGRADE)" = 4
check "... and leaves the bundle as it was" test "$(cd "$bundle" && find . -type f -exec sha256sum {} + | sort)" = "$before"
check "... and the CLAP plug-in as it was" cmp -s "$installed_clap" "$clap"
check "... and its entry at version $next" test "$(installed_version)" = "$next"
code=$(exit_code wine cmd /c "$(windows_path "$work/uninstall.bat")")
check "silent uninstall exits with code 4 (in use)" test "$code" = 4
check "... and leaves the bundle and the CLAP plug-in in place" bash -c "test -f '$installed' && test -f '$installed_clap'"
check "... the bundle exactly as it was" test "$(cd "$bundle" && find . -type f -exec sha256sum {} + | sort)" = "$before"
release_holder
wait "$holder_pid" || true
wineserver -w || true

echo "== a move that fails (simulated: a file stands where the installer moves a bundle to)"
# Running as root under wine, no permission stops a rename; a file at the path of the folder the
# bundle is moved into does.
folder="$WINEPREFIX/drive_c/Program Files/$company/$product"
before=$(cd "$bundle" && find . -type f -exec sha256sum {} + | sort)
touch "$folder/previous"
check "an install that cannot move the installed bundle aside exits with code 4" \
    test "$(exit_code wine_exit "$(windows_path "$work/next-setup.exe")" /S)" = 4
check "... leaves the bundle exactly as it was" test "$(cd "$bundle" && find . -type f -exec sha256sum {} + | sort)" = "$before"
check "... nothing beside it in the VST3 folder" test "$(ls "$vst3_folder")" = "$product.vst3"
check "... no half-unpacked bundle left behind" test ! -e "$folder/staging"
check "... and its entry at version $next" test "$(installed_version)" = "$next"
rm -f "$folder/previous"
touch "$folder/removing"
code=$(exit_code wine cmd /c "$(windows_path "$work/uninstall.bat")")
check "an uninstall that cannot move the bundle aside exits with code 4" test "$code" = 4
check "... leaves the bundle exactly as it was" test "$(cd "$bundle" && find . -type f -exec sha256sum {} + | sort)" = "$before"
check "... and keeps its entry and its uninstaller" bash -c "test '$(entries)' = 1 && test -f '$folder/Uninstall $product.exe'"
rm -f "$folder/removing"

echo "== uninstall"
uninstaller=$(registry "$key" | sed -nE 's/.*UninstallString +REG_SZ +"(.*)"$/\1/p' | head -1)
wine_exit "$uninstaller" /S >/dev/null || true
check "silent uninstall removes the bundle" test ! -e "$bundle"
check "silent uninstall removes the CLAP plug-in" test ! -e "$installed_clap"
check "silent uninstall removes its own folder" test ! -e "$WINEPREFIX/drive_c/Program Files/$company/$product"
check "silent uninstall removes the Add/Remove Programs entry" test "$(entries)" = 0

checks_summary
