#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, and prepares the Wine prefix.
# Idempotent: a second run installs nothing and returns quickly.
# The Windows programs are tested under 64-bit Wine (x86_64 test tree). ZORVO_WINE32=1 also installs
# 32-bit Wine to run the shipped i686 programs; only useful where the kernel runs 32-bit code itself.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config python3
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
  xvfb x11-apps x11-utils imagemagick xauth fonts-liberation
  libgtest-dev googletest
  nginx-light tinyproxy libssl-dev
  squid winbind
  clang libclang-rt-14-dev libfuzzer-14-dev
  libssl-dev zlib1g-dev libdeflate-dev libarchive-tools 7zip
  locales procps psmisc ccache osslsigncode
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

if [ "${ZORVO_WINE32:-0}" = 1 ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
  packages+=(wine32:i386)
fi

# ZORVO_I686=1: what scripts/i686-machine.sh needs to build and boot its emulated 32-bit machine.
if [ "${ZORVO_I686:-0}" = 1 ]; then
  packages+=(debootstrap qemu-system-x86 e2fsprogs cpio kmod)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Czech locale on the Linux side, so Wine passes Czech arguments intact and uses ANSI code page 1250.
if ! locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf-\?8$'; then
  $SUDO sed -i 's/^# *\(cs_CZ.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^cs_CZ.UTF-8 UTF-8' /etc/locale.gen || echo 'cs_CZ.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

# nginx, tinyproxy and squid are started by the tests on their own ports; the system services that the
# installation may have started are stopped once, right after installing them. winbind brings Samba's
# ntlm_auth, through which Wine answers NTLM; its service is not needed.
if [ ${#missing[@]} -gt 0 ]; then
  for svc in nginx tinyproxy squid winbind; do
    if printf '%s\n' "${missing[@]}" | grep -q "^$svc"; then
      $SUDO service "$svc" stop >/dev/null 2>&1 || true
    fi
  done
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/wine-env.sh"
"$here/wine-prefix.sh"
echo "bootstrap finished"
