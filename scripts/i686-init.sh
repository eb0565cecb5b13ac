#!/bin/busybox sh
# The initial RAM disk's program on the emulated 32-bit machine (scripts/i686-machine.sh): mounts the
# system disk and the shared repository, then hands over to the script zorvo.mode names.
/bin/busybox --install -s /bin
mount -t proc proc /proc; mount -t sysfs sys /sys; mount -t devtmpfs dev /dev
fail() { echo "i686 initrd: $*"; poweroff -f; }
for m in $(cat /modules); do insmod "/lib/modules/$m" || fail "module $m did not load"; done
for arg in $(cat /proc/cmdline); do
  case "$arg" in zorvo.mode=*) mode=${arg#*=};; zorvo.repo=*) repo=${arg#*=};; esac
done
for _ in $(seq 100); do [ -b /dev/vda ] && break; sleep 0.1; done
mount -t ext4 /dev/vda /newroot || fail "no system disk"
# The system's own scratch folders come first: the repository may lie below one of them (a clone in /tmp).
for scratch in tmp run; do
  mkdir -p "/newroot/$scratch" && mount -t tmpfs tmpfs "/newroot/$scratch" || fail "no /$scratch"
done
mkdir -p "/newroot$repo" && mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=mmap repo "/newroot$repo" ||
  fail "no shared repository"
umount /proc /sys
mount --move /dev /newroot/dev
case "$mode" in
  provision) exec switch_root /newroot /bin/sh "$repo/scripts/i686-provision.sh" "$repo" ;;
  run) exec switch_root /newroot /bin/bash "$repo/scripts/i686-guest.sh" "$repo" ;;
esac
fail "unknown zorvo.mode $mode"
