#!/usr/bin/env bash
# The main job: builds the programs and starts the web update client under Wine for a sample suite
# installation (module Wage). With a display the person uses the window; without one the GUI driver
# reads the window, a screenshot is written to out/demo/ and the window is closed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/bootstrap.sh
interactive=1
[ -n "${DISPLAY:-}" ] || interactive=0
. scripts/wine-env.sh
zorvo_ensure_display
zorvo_ensure_wineserver

jobs="$(nproc)"
# The shipped i686 programs, and the same programs for x86_64, which this Wine runs on any kernel.
for preset in win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" --target ZorvoWebUpdate guidriver_cli >/dev/null
done
run_tree=build/win64
if [ "${ZORVO_WINE32:-0}" = 1 ]; then run_tree=build/win32; fi

out="$root/out/demo"
rm -rf "$out" && mkdir -p "$out"
say() { printf '%s\n' "$*" | tee -a "$out/transcript.txt"; }

# A sample suite installation on drive C: of the Wine prefix.
suite="$WINEPREFIX/drive_c/Kelm"
rm -rf "$suite" && mkdir -p "$suite/Prg" "$suite/Set" "$suite/Upgrade"
cp "$run_tree/client/ZorvoWebUpdate.exe" "$suite/Prg/"
: >"$suite/Set/Kelm.dat"
printf 'DATAPATH=C:\\Kelm\\Data\r\n' >"$suite/Set/Datapath.ini"
say "suite: C:\\Kelm\\Prg\\ZorvoWebUpdate.exe (from $run_tree)"

driver() { wine "$root/$run_tree/tools/guidriver/guidriver.exe" "$@" 2>/dev/null; }
say "start: ZorvoWebUpdate.exe /AGE=Wage /BLD=00002.00002.00000.00001"
(cd "$suite/Prg" && setsid wine ZorvoWebUpdate.exe /AGE=Wage /BLD=00002.00002.00000.00001 \
  </dev/null >"$out/client.log" 2>&1 &)
if ! driver wait "Zorvo web update" 60000; then
  say "the client's window did not appear"; exit 1
fi
say "window: Zorvo web update"
driver controls "Zorvo web update" | tee -a "$out/transcript.txt"
driver screenshot "Zorvo web update" 'Z:'"$(echo "$out/client-start.bmp" | tr / '\\')"
convert "$out/client-start.bmp" "$out/client-start.png" && rm "$out/client-start.bmp"
say "screenshot: out/demo/client-start.png"

if [ "$interactive" = 1 ]; then
  say "the window is yours; close it to end"
  while driver wait "Zorvo web update" 1000; do sleep 1; done
else
  pkill -f ZorvoWebUpdate.exe || true
fi
say "done"
