#!/usr/bin/env bash
# Runs the i686 tree's Windows test programs and the road of one update with the i686 programs on an
# emulated 32-bit PC: this machine kind runs no 32-bit code itself, so 32-bit Wine needs a 32-bit
# kernel. Builds once, and keeps in ~/.cache/zorvo-i686/ (ZORVO_I686_CACHE), a Debian i386 system image
# with 32-bit Wine, Xvfb, nginx, the fonts and the Czech locale; boots it under qemu-system-i386
# (software emulation) with the repository shared at its own path, so the build tree's CTest files
# work unchanged. Results come back in out/i686/. Every boot has a time limit; qemu is the only
# process the script starts, and it ends with the script.
# Usage: i686-machine.sh [image|run]   (default: the image when missing or stale, then the run)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root" || exit 1
cache="${ZORVO_I686_CACHE:-$HOME/.cache/zorvo-i686}"
suite=bookworm
# The package archive of this machine's own release, and its security archive, as its package sources
# (/etc/apt/sources.list*) name them; ZORVO_I686_MIRROR and ZORVO_I686_SECURITY_MIRROR override them.
apt_source() {
  # shellcheck disable=SC2016
  apt-get indextargets --no-release-info --format '$(TARGET_OF) $(RELEASE) $(REPO_URI)' 2>/dev/null |
    awk -v release="$1" '$1 == "deb" && $2 == release { sub("/$", "", $3); print $3; exit }'
}
release="$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")"
mirror="${ZORVO_I686_MIRROR:-$(apt_source "$release")}"
security_mirror="${ZORVO_I686_SECURITY_MIRROR:-$(apt_source "$release-security")}"
image_limit="${ZORVO_I686_IMAGE_SECONDS:-14400}"
run_limit="${ZORVO_I686_RUN_SECONDS:-14400}"
results="$root/out/i686"
timeout_scale="${ZORVO_I686_TIMEOUT_SCALE:-10}"
action="${1:-all}"
# The first stage's packages: the rest is installed by scripts/i686-provision.sh inside the guest. The
# kernel package only brings the kernel and its modules for the initial RAM disk: the guest does not
# install it, as making Debian's own initial RAM disk takes most of an hour under emulation.
first_stage=linux-image-686,busybox-static,kmod
not_installed='^(linux-image-.*|initramfs-tools.*)$'
base_key="$suite $mirror $security_mirror $first_stage $not_installed"

case "$root" in *[!A-Za-z0-9/._-]*) echo "i686-machine: the repository path must not hold blanks or special characters" >&2; exit 2;; esac

# The image is rebuilt when what goes into it changes.
image_key() {
  { cat "$root/scripts/i686-provision.sh" "$root/scripts/wine-prefix.sh"; echo "$base_key"; } |
    sha256sum | cut -d' ' -f1
}

# Boots the image: qemu-system-i386 under a time limit, the serial console in <log> and on stdout.
# Usage: boot <mode> <seconds> <log> [qemu options]
boot() {
  local mode=$1 limit=$2 log=$3; shift 3
  : > "$log"
  # No SMAP: this emulator's iret pops a 32-bit user stack with kernel rights, and 32-bit Wine
  # returns to its programs through iret.
  timeout --kill-after=30 "$limit" nice -n 15 qemu-system-i386 \
    -machine pc -cpu max,smap=off -smp 1 -m 2048 -display none -monitor none -serial stdio -no-reboot \
    -kernel "$cache/vmlinuz" -initrd "$cache/initrd.img" \
    -append "console=ttyS0 panic=1 quiet zorvo.mode=$mode zorvo.repo=$root" \
    -virtfs "local,path=$root,mount_tag=repo,security_model=none" \
    "$@" </dev/null >"$log" 2>&1 &
  machine=$!
  tail --pid="$machine" -n +1 -f "$log" &
  local rc=0
  wait "$machine" || rc=$?
  machine=
  wait
  [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ] && echo "i686-machine: the machine did not end within $limit s; stopped"
  return 0
}

# Stopped or interrupted, the script takes the machine with it (timeout passes the signal to qemu).
machine=
stop_machine() { [ -n "$machine" ] && kill "$machine" 2>/dev/null; }
trap stop_machine EXIT
trap 'exit 130' INT TERM HUP

# The modules the initial RAM disk loads, dependencies first: the virtio disk, ext4 (with the crc32c
# its metadata checksums need), the 9p share and the network card the provisioning downloads through.
initrd_modules() {
  local moddir=$1 seen=" " order=()
  add() {
    local name=$1 file dep
    case "$seen" in *" $name "*) return;; esac
    seen+="$name "
    file="$(find "$moddir" -name "$name.ko" | head -n 1)"
    [ -n "$file" ] || return 0   # built into the kernel
    for dep in $(modinfo -F depends "$file" | tr ',' ' '); do add "$dep"; done
    order+=("$file")
  }
  for m in virtio_pci virtio_blk crc32c_generic ext4 9pnet_virtio 9p virtio_net; do add "$m"; done
  printf '%s\n' "${order[@]}"
}

make_initrd() {
  local work=$1 debs=$2 dir="$1/initrd" kernel="$1/kernel"
  rm -rf "$dir" "$kernel" && mkdir -p "$dir"/{bin,proc,sys,dev,newroot,lib/modules} "$kernel"
  dpkg-deb -x "$(ls -v "$debs"/linux-image-[0-9]*-686_*.deb | tail -n 1)" "$kernel" || return 1
  cp "$(ls "$kernel"/boot/vmlinuz-* | head -n 1)" "$cache/vmlinuz.new" || return 1
  dpkg-deb --fsys-tarfile "$(ls -v "$debs"/busybox-static_*.deb | tail -n 1)" | tar -xO ./bin/busybox > "$dir/bin/busybox" &&
    chmod 755 "$dir/bin/busybox" || return 1
  local f
  : > "$dir/modules"
  for f in $(initrd_modules "$kernel/lib/modules"); do
    cp "$f" "$dir/lib/modules/" && basename "$f" >> "$dir/modules"
  done
  cp "$root/scripts/i686-init.sh" "$dir/init" || return 1
  chmod 755 "$dir/init"
  (cd "$dir" && find . | cpio -o -H newc --quiet | gzip -1) > "$cache/initrd.img.new"
}

# The initial RAM disk is made again when its program changes, without a new system image.
initrd_key() { sha256sum < "$root/scripts/i686-init.sh" | cut -d' ' -f1; }
build_initrd() {
  make_initrd "$cache/work" "$cache/debs" || { echo "i686-machine: no kernel or initrd"; return 1; }
  mv "$cache/vmlinuz.new" "$cache/vmlinuz" && mv "$cache/initrd.img.new" "$cache/initrd.img" &&
    initrd_key > "$cache/initrd.key"
}

# The unpacked Debian system (first stage of debootstrap) as an ext4 disk: base.img, kept so that a
# failed provisioning starts again from it.
build_base() {
  local work=$1
  if [ -z "$mirror" ]; then
    echo "i686-machine: the package sources (/etc/apt/sources.list*) name no archive for release" \
      "'$release'; set ZORVO_I686_MIRROR"
    return 1
  fi
  rm -rf "$work/rootfs" && mkdir -p "$work/rootfs/var/cache/apt/archives" "$cache/debs" || return 1
  # Packages downloaded before are validated and used again.
  cp "$cache/debs"/*.deb "$work/rootfs/var/cache/apt/archives/" 2>/dev/null
  # Only the first stage runs here: the second runs in the guest, the host cannot run i386 programs.
  nice -n 15 debootstrap --foreign --arch=i386 --variant=minbase --include="$first_stage" \
    "$suite" "$work/rootfs" "$mirror" > "$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log"; echo "i686-machine: debootstrap failed"; return 1; }
  cp "$work/rootfs/var/cache/apt/archives"/*.deb "$cache/debs/" || return 1
  local base
  base="$(tr ' ' '\n' < "$work/rootfs/debootstrap/base" | grep -Ev "$not_installed" | tr '\n' ' ')" &&
    echo "$base" > "$work/rootfs/debootstrap/base" || return 1
  # Inside a container debootstrap links /proc to the host's; the guest mounts its own.
  if [ -L "$work/rootfs/proc" ]; then rm "$work/rootfs/proc" && mkdir "$work/rootfs/proc" || return 1; fi
  printf 'deb %s %s main\n' "$mirror" "$suite" "$mirror" "$suite-updates" > "$work/rootfs/etc/apt/sources.list" || return 1
  if [ -n "$security_mirror" ]; then
    echo "deb $security_mirror $suite-security main" >> "$work/rootfs/etc/apt/sources.list" || return 1
  fi
  mkdir -p "$work/rootfs/zorvo" &&
    dpkg-deb --fsys-tarfile "$(ls -v "$cache/debs"/busybox-static_*.deb | tail -n 1)" | tar -xO ./bin/busybox > "$work/rootfs/zorvo/busybox" &&
    chmod 755 "$work/rootfs/zorvo/busybox" || return 1
  rm -f "$cache/base.img" &&
    mkfs.ext4 -q -F -L zorvo-i686 -d "$work/rootfs" "$cache/base.img.new" 8G || { echo "i686-machine: mkfs failed"; return 1; }
  rm -rf "$work/rootfs"
  mv "$cache/base.img.new" "$cache/base.img" && echo "$base_key" > "$cache/base.key"
}

build_image() {
  local work="$cache/work" start=$SECONDS tool
  echo "i686-machine: building the system image in $cache (once; half an hour or more under emulation)"
  for tool in debootstrap qemu-system-i386 mkfs.ext4 cpio dpkg-deb modinfo; do
    command -v "$tool" >/dev/null || { echo "i686-machine: $tool is missing (ZORVO_I686=1 scripts/bootstrap.sh)"; return 1; }
  done
  rm -rf "$cache"/*.new && mkdir -p "$work" || return 1
  if [ ! -f "$cache/base.img" ] || [ "$(cat "$cache/base.key" 2>/dev/null)" != "$base_key" ]; then
    build_base "$work" || return 1
  fi
  build_initrd || return 1
  # A provisioning that failed goes on from its disk: its steps are safe to run again, and its
  # downloads and unpacking took most of its time.
  if [ -f "$cache/partial.img" ] && [ "$(cat "$cache/partial.key" 2>/dev/null)" = "$base_key" ]; then
    # The attempts it goes on from count in the image's time.
    start=$((start - $(cat "$cache/partial.seconds" 2>/dev/null || echo 0)))
    echo "i686-machine: going on from the disk of the provisioning that failed (partial.img)"
    mv "$cache/partial.img" "$cache/disk.img.new" || return 1
  else
    cp --sparse=always "$cache/base.img" "$cache/disk.img.new" || return 1
  fi

  rm -rf "$results" && mkdir -p "$results"
  boot provision "$image_limit" "$work/provision.log" \
    -drive "file=$cache/disk.img.new,if=virtio,format=raw" -nic user,model=virtio-net-pci
  if [ "$(cat "$results/provisioned" 2>/dev/null)" != ok ]; then
    mv "$cache/disk.img.new" "$cache/partial.img" && echo "$base_key" > "$cache/partial.key" &&
      echo "$((SECONDS - start))" > "$cache/partial.seconds"
    echo "i686-machine: provisioning failed (console: $work/provision.log); the next build goes on from its disk" \
      "(remove $cache/partial.img to start from the unpacked system)"
    return 1
  fi
  mv "$cache/disk.img.new" "$cache/disk.img" && image_key > "$cache/image.key" || return 1
  local seconds=$((SECONDS - start))
  rm -f "$cache/partial.key" "$cache/partial.seconds"
  echo "$seconds" > "$cache/image.seconds"
  echo "i686-machine: image built in $seconds s"
}

run_tests() {
  # Up to date, with the time limits of the tests stretched for the emulated machine.
  cmake --preset win32 -DZORVO_TEST_TIMEOUT_SCALE="$timeout_scale" >/dev/null &&
    cmake --build --preset win32 -j"$(nproc)" || { echo "i686-machine: the win32 tree does not build"; return 1; }
  if [ "$(cat "$cache/initrd.key" 2>/dev/null)" != "$(initrd_key)" ]; then build_initrd || return 1; fi
  rm -rf "$results" && mkdir -p "$results"
  local start=$SECONDS
  # The image stays as built: the run's writes go to a temporary overlay.
  boot run "$run_limit" "$results/console.log" -drive "file=$cache/disk.img,if=virtio,format=raw,snapshot=on" -nic none
  echo; echo "=== i686 machine summary"
  echo "image built in $(cat "$cache/image.seconds" 2>/dev/null || echo '?') s (once, cached)"
  [ -f "$results/boot.seconds" ] && echo "boot: $(cat "$results/boot.seconds") s to the test script"
  echo "whole run: $((SECONDS - start)) s"
  if [ -f "$results/summary" ]; then cat "$results/summary"; else echo "FAIL  the guest reported nothing"; fi
  [ "$(cat "$results/status" 2>/dev/null)" = 0 ]
}

main() {
  case "$action" in
    image) build_image ;;
    run) run_tests ;;
    all)
      if [ ! -f "$cache/disk.img" ] || [ "$(cat "$cache/image.key" 2>/dev/null)" != "$(image_key)" ]; then
        build_image || return 1
      fi
      run_tests ;;
    *) echo "usage: i686-machine.sh [image|run]" >&2; return 2 ;;
  esac
}

# One line, read whole before it runs: the script may be edited while a long run goes on.
main; exit
