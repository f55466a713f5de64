#!/usr/bin/env bash
# Checks that a Windows program imports only DLLs that every Windows installs: the build is fully
# static, so no mingw-w64 runtime (libstdc++, libgcc, libwinpthread) or library DLL may appear.
set -euo pipefail
exe=$1
mapfile -t dlls < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
[[ ${#dlls[@]} -gt 0 ]] || { echo "no import table in $exe"; exit 1; }
system='^(kernel32|user32|gdi32|shell32|advapi32|ole32|oleaut32|ws2_32|crypt32|bcrypt|opengl32|imm32|msvcrt|shlwapi|iphlpapi|secur32|normaliz|comdlg32|winmm|dwmapi|uxtheme|version|wldap32|combase|windowscodecs|dnsapi|api-ms-win-[a-z0-9-]+)\.dll$'
bad=0
for dll in "${dlls[@]}"; do
    if [[ ! "$dll" =~ $system ]]; then
        echo "not a system DLL: $dll"
        bad=1
    fi
done
echo "$(basename "$exe") imports: ${dlls[*]}"
exit $bad
