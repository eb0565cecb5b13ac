#!/usr/bin/env bash
# The main job: the road of one update, end to end, through the real programs under Wine.
# Builds both programs, publishes a sample update root with the packaging tool (every package program
# signed with a code-signing certificate made for the run, whose authority joins the prefix's trusted
# roots), serves it with nginx on loopback, lays out a suite installation in
# C:\Program Files\Zorvo\Kelm\ of the Wine prefix with Publisher= set to that signer, starts
# ZorvoWebUpdate.exe /AGE=Wage /BLD=... from its Prg\ folder, searches, downloads, runs each downloaded
# package installer, searches again, and prints what was installed and the installation logs.
# With a display the person clicks through it; without one the GUI driver clicks. A transcript and a
# screenshot of every step go to out/demo/; the suite as it ends up is copied to out/demo/suite/.
# Everything started here is stopped at the end, also on failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/bootstrap.sh
. scripts/wine-env.sh

# A display set by the person means a person at the screen.
interactive=1
[ -n "${DISPLAY:-}" ] || interactive=0

out="$root/out/demo"
server="$root/build/demo-server"
work="$(mktemp -d /tmp/zorvo-demo-XXXXXX)"
suite="$WINEPREFIX/drive_c/Program Files/Zorvo/Kelm"
road_pid=""
cleanup() {
  local status=$?
  [ -n "$road_pid" ] && kill "$road_pid" 2>/dev/null
  # The sample suite lies where the installer (and its tests) look for suites: keep a copy, then go.
  if [ -d "$suite" ]; then rm -rf "$out/suite"; cp -r "$suite" "$out/suite" && rm -rf "$suite"; fi
  scripts/web-root.sh stop "$server"
  rm -rf "$work"
  zorvo_stop_started
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM
zorvo_ensure_display
zorvo_ensure_wineserver

jobs="$(nproc)"
# The shipped i686 programs, and the same programs for x86_64, which this Wine runs on any kernel.
echo "building (win32, win64) ..."
for preset in win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" --target ZorvoWebUpdate UpgradeSetup pkgtool road_cli >/dev/null
done
run_tree=build/win64
if [ "${ZORVO_WINE32:-0}" = 1 ]; then run_tree=build/win32; fi

rm -rf "$out" && mkdir -p "$out"
scripts/web-root.sh start "$server" --signer
# server.txt holds key=value lines whose values may hold blanks: read into variables, never run.
while IFS='=' read -r key value; do [ -z "$key" ] || printf -v "$key" '%s' "$value"; done < "$server/server.txt"
echo "nginx serves $www on http://127.0.0.1:$port/"

win() { echo "Z:$(echo "$1" | tr / '\\')"; }
bin="$root/$run_tree"
args=(--client "$(win "$bin/client/ZorvoWebUpdate.exe")" --installer "$(win "$bin/installer/UpgradeSetup.exe")"
      --pkgtool "$(win "$bin/tools/pkgtool/pkgtool.exe")" --www "$(win "$www")" --url "http://127.0.0.1:$port/"
      --suite 'C:\Program Files\Zorvo\Kelm' --work "$(win "$work")" --shots "$(win "$out")")
# Every package program signed with a code-signing certificate made for this run; the client requires it.
args+=(--sign-command "bash $root/scripts/sign-file.sh $signer_pem $signer_key {file}" --publisher "$publisher"
       --trust-root "$(win "$ca_der")")
[ "$interactive" = 1 ] && args+=(--interactive)

# Wine programs write to files, never to a pipe someone waits on; the transcript is followed live.
wine "$bin/tools/road/road.exe" "${args[@]}" </dev/null >"$out/transcript.txt" 2>"$out/wine.log" &
road_pid=$!
tail -n +1 --pid="$road_pid" -f "$out/transcript.txt"
road_status=0
wait "$road_pid" || road_status=$?
road_pid=""

for bmp in "$out"/*.bmp; do
  [ -e "$bmp" ] || continue
  convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
done
echo
echo "screenshots: $(cd "$out" && ls ./*.png 2>/dev/null | wc -l) in out/demo/; transcript: out/demo/transcript.txt"
exit "$road_status"
