#!/usr/bin/env bash
# Runs a Windows program under Wine with the project's prefix and display; used by CTest as the
# cross-compiling emulator. The exit code is the program's.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
zorvo_ensure_display
zorvo_ensure_wineserver
exec wine "$@"
