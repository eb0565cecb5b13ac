#!/usr/bin/env bash
# Checks the shipped programs of an i686 build tree: PE32 (i386) Windows GUI programs, large-address-
# aware, without debug sections (their symbols in <program>.debug beside them), whose embedded manifests
# name the x86 architecture, the client carrying its version 2.2.0.1,
# and (through the tree's CTest check) system DLL imports only.
set -euo pipefail
tree="${1:?usage: check-shipped.sh BUILD_TREE}"
status=0
for name in ZorvoWebUpdate UpgradeSetup; do
  exe="$(find "$tree" -name "$name.exe" -not -path '*/CMakeFiles/*' | head -n 1)"
  if [ -z "$exe" ]; then
    echo "$name.exe: not built"; status=1; continue
  fi
  header="$(i686-w64-mingw32-objdump -p "$exe")"
  grep -q 'file format pei-i386' <<<"$header" || { echo "$name.exe: not a PE32 i386 image"; status=1; }
  grep -Eq '^Subsystem\s+0+2\b' <<<"$header" || { echo "$name.exe: not a Windows GUI program"; status=1; }
  # Release programs carry no debug information; their symbols lie beside them.
  if grep -q '\.debug_' <<<"$(i686-w64-mingw32-objdump -h "$exe")"; then
    echo "$name.exe: carries debug sections"; status=1
  fi
  [ -f "$exe.debug" ] || { echo "$name.exe: no symbols beside it ($name.exe.debug)"; status=1; }
  if ! facts="$(python3 "$(dirname "$0")/pe_facts.py" --arch x86 --large-address-aware "$exe")"; then
    echo "$facts"; status=1
  fi
  echo "$name.exe: checked $(stat -c %s "$exe") bytes"
done
client="$(find "$tree" -name ZorvoWebUpdate.exe -not -path '*/CMakeFiles/*' | head -n 1)"
if [ -n "$client" ] && ! strings -el "$client" | grep -qx '2.2.0.1'; then
  echo "ZorvoWebUpdate.exe: no FileVersion 2.2.0.1"; status=1
fi
(cd "$tree" && ctest --output-on-failure -R programs_import_system_dlls_only) || status=1
exit $status
