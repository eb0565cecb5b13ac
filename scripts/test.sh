#!/usr/bin/env bash
# Runs every test on a fresh Debian machine: installs what is missing, then
#   native tree (host compiler) and the ASan+UBSan tree: unit tests, real nginx/tinyproxy on loopback;
#   x86_64 MinGW tree: the Windows test programs and the real programs under 64-bit Wine on Xvfb;
#   i686 MinGW tree (the shipped programs): builds clean, PE32 GUI programs importing system DLLs only;
#   the main job (scripts/demo.sh, the road of one update), so that the README's first command stays true;
#   a bounded libFuzzer run of every fuzz target (ZORVO_FUZZ_SECONDS each, default 20);
#   with ZORVO_I686=1 also the i686 tree's Windows tests and the road on an emulated 32-bit machine
#   (scripts/i686-machine.sh: hours the first time, when it builds its system image).
# Exits non-zero when anything failed; every stage runs, and a summary closes the output.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/bootstrap.sh || exit 1
. scripts/wine-env.sh
# The display and the Wine server started for the run end with it, also when it fails or is stopped.
trap zorvo_stop_started EXIT
trap 'exit 130' INT TERM
zorvo_ensure_display
zorvo_ensure_wineserver

jobs="$(nproc)"
declare -a summary
status=0
stage() {
  local name="$1"; shift
  echo; echo "=== $name"
  local start=$SECONDS
  if "$@"; then summary+=("ok    $name ($((SECONDS - start)) s)")
  else summary+=("FAIL  $name ($((SECONDS - start)) s)"); status=1; fi
}

# The tests start nginx and tinyproxy on loopback themselves; a machine without them fails, as do the
# fixtures that would start them.
servers_installed() {
  local tool missing=0
  for tool in nginx tinyproxy; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; missing=1; }
  done
  return $missing
}

build() { cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j"$jobs"; }
unit_tree() { build "$1" && (cd "build/$1" && ctest --output-on-failure -j"$2" "${@:3}"); }

stage "nginx and tinyproxy for the tests" servers_installed
stage "native" unit_tree native "$jobs"
stage "asan" unit_tree asan "$jobs"
# Wine tests share one prefix and one display: one at a time.
stage "win64 (under Wine)" unit_tree win64 1
stage "win32 (shipped i686 programs)" bash -c 'cmake --preset win32 >/dev/null && cmake --build --preset win32 -j'"$jobs"' &&
  scripts/check-shipped.sh build/win32'
# Without a display of its own the demo clicks through the road itself instead of waiting for a person.
stage "demo (the road of one update)" env -u DISPLAY scripts/demo.sh
if [ "${ZORVO_I686:-0}" = 1 ]; then
  stage "i686 machine (emulated 32-bit PC, 32-bit Wine)" scripts/i686-machine.sh
fi
stage "fuzz" fuzz/run.sh "${ZORVO_FUZZ_SECONDS:-20}"

echo; echo "=== summary"
printf '%s\n' "${summary[@]}"
exit $status
