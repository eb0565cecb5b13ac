#!/usr/bin/env bash
# Prepares the Wine prefix with the first-run prompts and the crash dialog off.
# Usage: wine-prefix.sh [PREFIX]   (default: $WINEPREFIX or ~/.wine-zorvo)
set -euo pipefail
export WINEPREFIX="${1:-${WINEPREFIX:-$HOME/.wine-zorvo}}"
export WINEARCH="${ZORVO_WINEARCH:-win64}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=cs_CZ.UTF-8
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "bootstrap: preparing Wine prefix $WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1 || true
  # No crash dialog: a crashing program ends, the test sees its exit code.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 || true
  wineserver -w || true
fi
