#!/usr/bin/env bash
# Runs inside the emulated 32-bit machine, as its first process, when scripts/i686-machine.sh boots
# it: the i686 tree's Windows test programs under 32-bit Wine, then the road of one update with the
# i686 programs. Writes out/i686/summary (the lines of scripts/test.sh's summary), out/i686/status
# (0 when everything passed) and out/i686/boot.seconds, then powers the machine off.
# Usage (by the initial RAM disk): i686-guest.sh REPOSITORY
set -u
repo=$1
out=$repo/out/i686
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root

mount -t proc proc /proc
read -r up _ < /proc/uptime && echo "${up%.*}" > "$out/boot.seconds"
mount -t sysfs sys /sys
mkdir -p /dev/pts /dev/shm && mount -t devpts devpts /dev/pts && mount -t tmpfs tmpfs /dev/shm
ip link set lo up
hostname zorvo-i686

# Programs that Wine loads from the shared folder get pages of zeros in their code (the same file reads
# and maps whole from other programs): the test programs and the files they read come from copies on
# the guest's disk, mounted over their places (the run's writes to the disk are thrown away when it ends).
for dir in build/win32 tests/fixtures; do
  mkdir -p "/var/tmp/copy/$dir" && cp -a "$repo/$dir/." "/var/tmp/copy/$dir/" &&
    mount --bind "/var/tmp/copy/$dir" "$repo/$dir" || { echo "i686 guest: no copy of $dir"; /zorvo/busybox poweroff -f; }
done

export ZORVO_WINEARCH=win32 WINEPREFIX=/root/.wine-zorvo
cd "$repo" || exit 1
. scripts/wine-env.sh
zorvo_ensure_display
zorvo_ensure_wineserver

status=0
stage() {
  local name="$1"; shift
  echo; echo "=== $name"
  local start=$SECONDS
  if "$@"; then echo "ok    $name ($((SECONDS - start)) s)" >> "$out/summary"
  else echo "FAIL  $name ($((SECONDS - start)) s)" >> "$out/summary"; status=1; fi
}
# The import and architecture checks read the programs on the host, with the cross toolchain's objdump
# and python (check-shipped.sh).
stage "win32 (i686 test programs, 32-bit Wine)" \
  bash -c 'cd build/win32 && ctest --output-on-failure -j1 -E "^(programs_import_system_dlls_only|programs_name_their_architecture|road_.*)$"'
stage "road of one update (i686 programs, 32-bit Wine)" bash -c 'cd build/win32 && ctest --output-on-failure -R "^road_"'

echo "$status" > "$out/status"
wineserver -k
sync
/zorvo/busybox poweroff -f
