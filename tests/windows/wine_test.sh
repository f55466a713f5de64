#!/usr/bin/env bash
# Runs a Windows test program under Wine for CTest, in the prefix and on the display that the
# Windows stage of test.sh prepared (WINEPREFIX, DISPLAY).
set -euo pipefail
: "${WINEPREFIX:?the Windows tests run from the Windows stage of test.sh, which prepares a Wine prefix}"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
