#!/bin/sh
# Runs once inside the emulated 32-bit machine, as its first process, while scripts/i686-machine.sh
# builds the system image: finishes the Debian installation (the host cannot run its i386 programs),
# installs what the Windows tests need from Debian's archive over the emulator's user network, the
# Czech locale and a 32-bit Wine prefix. Writes "ok" to out/i686/provisioned when all went well.
# Runs under the system's own shell: busybox's shell would take its own small dpkg and modprobe.
# Usage (by the initial RAM disk): i686-provision.sh REPOSITORY
repo=$1
bb=/zorvo/busybox
PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export PATH HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive
packages="wine wine32 xvfb x11-utils xauth fonts-liberation locales nginx-light tinyproxy python3 cmake
  procps psmisc iproute2 ca-certificates"

halt() { sync; $bb poweroff -f; }
fail() { echo "i686 provision: $*"; halt; }

# Mounted again after the second stage, which unmounts what it finds mounted when it ends.
mounted() { $bb grep -q " $1 " /proc/mounts 2>/dev/null; }
mount_system() {
  mounted /proc || $bb mount -t proc proc /proc
  mounted /sys || $bb mount -t sysfs sys /sys
  $bb mkdir -p /dev/pts /dev/shm
  mounted /dev/pts || $bb mount -t devpts devpts /dev/pts
  mounted /dev/shm || $bb mount -t tmpfs tmpfs /dev/shm
}
mount_system

# Every step may run again: a failed provisioning goes on from its disk (the second stage removes
# /debootstrap when it is done).
if [ -d /debootstrap ]; then
  echo "i686 provision: second stage of debootstrap"
  /debootstrap/debootstrap --second-stage || fail "second stage failed: $(tail -n 20 /debootstrap/debootstrap.log 2>/dev/null)"
  mount_system
fi

# The emulator's user network (its driver came with the initial RAM disk): fixed addresses.
$bb ip link set lo up && $bb ip link set eth0 up && $bb ip addr add 10.0.2.15/24 dev eth0 &&
  $bb ip route add default via 10.0.2.2 || fail "no network"
echo "nameserver 10.0.2.3" > /etc/resolv.conf

echo "i686 provision: installing $packages"
apt-get update -q || fail "apt-get update failed"
dpkg --configure -a || fail "dpkg --configure -a failed"
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $packages || fail "apt-get install failed"
apt-get clean

# Czech locale, so Wine passes Czech arguments intact and uses ANSI code page 1250.
sed -i 's/^# *\(cs_CZ.UTF-8 UTF-8\)/\1/' /etc/locale.gen
grep -q '^cs_CZ.UTF-8 UTF-8' /etc/locale.gen || echo 'cs_CZ.UTF-8 UTF-8' >> /etc/locale.gen
locale-gen || fail "locale-gen failed"
echo zorvo-i686 > /etc/hostname
# The tests reach their servers by the name localhost too.
printf '127.0.0.1 localhost\n127.0.1.1 zorvo-i686\n' > /etc/hosts

echo "i686 provision: Wine prefix"
export ZORVO_WINEARCH=win32 WINEPREFIX=/root/.wine-zorvo
# Made afresh: a Wine that crashed while making it still leaves its registry files.
rm -rf "$WINEPREFIX"
# Made on the display the tests use, and proven by a Windows program that runs.
ready() {
  bash -c '. "$1/scripts/wine-env.sh" && zorvo_ensure_display && "$1/scripts/wine-prefix.sh" "$WINEPREFIX" &&
    [ "$(wine cmd.exe /c echo ready </dev/null 2>/dev/null | tr -d "\r")" = ready ]' _ "$repo"
}
if ! ready; then
  # The preparation is quiet: once more with Wine's errors on the console.
  DISPLAY=:77 WINEARCH=win32 WINEDEBUG=err+all wine cmd.exe /c echo ready 2>&1 | tail -n 40
  fail "no Wine prefix"
fi
wineserver -k

echo ok > "$repo/out/i686/provisioned"
echo "i686 provision: done"
halt
