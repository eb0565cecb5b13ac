#!/usr/bin/env bash
# Runs a Windows test program with drives D:, E:, F: of the Wine prefix pointing at fresh folders, and
# removes them afterwards. Drives that exist already are left alone and the run is refused.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/wine-env.sh"
devices="$WINEPREFIX/dosdevices"
for letter in d e f; do
  if [ -e "$devices/$letter:" ] || [ -L "$devices/$letter:" ]; then
    echo "drive $letter: exists in $devices; not touching it" >&2
    exit 1
  fi
done
root=$(mktemp -d /tmp/zorvo_drives.XXXXXX)
cleanup() {
  for letter in d e f; do rm -f "$devices/$letter:"; done
  rm -rf "$root"
}
trap cleanup EXIT
for letter in d e f; do
  mkdir -p "$root/$letter"
  ln -s "$root/$letter" "$devices/$letter:"
done
"$(dirname "${BASH_SOURCE[0]}")/../../../scripts/wine-run.sh" "$@"
