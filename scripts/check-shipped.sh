#!/usr/bin/env bash
# Checks the shipped programs of an i686 build tree: PE32 (i386) Windows GUI programs that import
# system DLLs only, the client carrying its version resource.
set -euo pipefail
tree="${1:?usage: check-shipped.sh BUILD_TREE}"
objdump=i686-w64-mingw32-objdump
allowed='^(KERNEL32|USER32|GDI32|COMCTL32|COMDLG32|SHELL32|OLE32|ADVAPI32|VERSION|WS2_32|msvcrt)\.dll$'
status=0
for name in ZorvoWebUpdate UpgradeSetup; do
  exe="$(find "$tree" -name "$name.exe" -not -path '*/CMakeFiles/*' | head -n 1)"
  if [ -z "$exe" ]; then
    echo "$name.exe: not built"; status=1; continue
  fi
  header="$($objdump -p "$exe")"
  grep -q 'file format pei-i386' <<<"$header" || { echo "$name.exe: not a PE32 i386 image"; status=1; }
  grep -Eq '^Subsystem\s+0+2\b' <<<"$header" || { echo "$name.exe: not a Windows GUI program"; status=1; }
  dlls="$(grep -E '^\s*DLL Name:' <<<"$header" | awk '{print $3}' | sort -u)"
  bad="$(grep -Eiv "$allowed" <<<"$dlls" || true)"
  [ -z "$bad" ] || { echo "$name.exe imports non-system DLLs: $bad"; status=1; }
  echo "$name.exe: PE32 GUI, imports $(tr '\n' ' ' <<<"$dlls")"
done
strings -el "$(find "$tree" -name ZorvoWebUpdate.exe -not -path '*/CMakeFiles/*' | head -n 1)" | grep -qx '2.2.0.1' ||
  { echo "ZorvoWebUpdate.exe: no FileVersion 2.2.0.1"; status=1; }
exit $status
