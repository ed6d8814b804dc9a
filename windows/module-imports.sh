#!/usr/bin/env bash
# A Windows module must import Windows' own DLLs only: no compiler runtime (mingw-w64's libstdc++,
# libgcc or libwinpthread; the Visual C++ redistributable's MSVCP140 or VCRUNTIME140) may be needed
# beside the plug-in, since the installer ships none.
#   windows/module-imports.sh MODULE
# Prints the DLLs the module imports on one line; exits 1 naming any that is not a system DLL. Reads
# the import table with mingw-w64's objdump where it is (Debian), else with Visual Studio's dumpbin.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -f "$1" ]; then echo "usage: $0 MODULE" >&2; exit 2; fi
module=$1

if command -v x86_64-w64-mingw32-objdump >/dev/null 2>&1; then
    imports=$(x86_64-w64-mingw32-objdump -p "$module" | awk '/DLL Name:/ { print toupper($3) }')
else
    dumpbin=$(command -v dumpbin || true)
    if [ -z "$dumpbin" ]; then
        vswhere="/c/Program Files (x86)/Microsoft Visual Studio/Installer/vswhere.exe"
        dumpbin=$("$vswhere" -latest -products '*' -find 'VC/Tools/MSVC/**/bin/Hostx64/x64/dumpbin.exe' | tr -d '\r' | head -n 1)
    fi
    [ -n "$dumpbin" ] || { echo "module-imports.sh: neither mingw-w64's objdump nor dumpbin found" >&2; exit 2; }
    # "Image has the following dependencies:", then one DLL a line, then a blank line.
    imports=$("$dumpbin" -nologo -dependents "$module" | tr -d '\r' \
        | awk '/has the following dependencies/ { list = 1; next } list && NF == 0 && seen { exit }
               list && NF > 0 { seen = 1; print toupper($1) }')
fi
imports=$(sort -u <<<"$imports" | grep -v '^$' || true)
echo "imports: $(tr '\n' ' ' <<<"$imports")"
[ -n "$imports" ] || { echo "module-imports.sh: no import table read from $module" >&2; exit 1; }

system_dlls='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|OLE32|OLEAUT32|COMDLG32|COMCTL32|WINMM|WS2_32|WSOCK32|IMM32|VERSION|SHLWAPI|WININET|DWMAPI|UXTHEME|MSVCRT|IPHLPAPI|RPCRT4|CRYPT32|OPENGL32|SETUPAPI|BCRYPT|D2D1|DWRITE|DXGI|D3D11|API-MS-WIN-[A-Z0-9-]+)\.DLL$'
foreign=$(grep -Ev "$system_dlls" <<<"$imports" || true)
if [ -n "$foreign" ]; then
    echo "not Windows system DLLs: $(tr '\n' ' ' <<<"$foreign")"
    exit 1
fi
