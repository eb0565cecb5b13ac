#!/usr/bin/env bash
# Lays out suite folders that refuse new files, as folders under "Program Files" do for a program
# started without elevation, for the end-to-end tests under Wine. Root is not stopped by permissions, so
# as root the folders get the immutable attribute; other users get read-only permissions. The test reads
# <dir>/locked.txt: "root=<folder>", or "skip=<reason>" when no folder could be locked here.
#   <root>/suite/Prg/          writable: the client's program folder
#   <root>/suite/Upgrade/      locked: the client's Upgrade folder, the installer's log folder
#   <root>/locked/Prg/         locked: an installer target (with ..\Set\Kelm.dat)
# Usage: locked_folders.sh start|stop <dir>
set -u
action=$1 dir=$2
info=$dir/locked.txt

unlock_all() {
  [ -f "$dir/root" ] || return 0
  local root
  root=$(cat "$dir/root")
  if [ -d "$root" ]; then
    find "$root" -type d -exec chattr -i {} + 2>/dev/null
    chmod -R u+w "$root" 2>/dev/null
    rm -rf "$root"
  fi
  rm -f "$dir/root"
}

lock() {
  if [ "$(id -u)" = 0 ]; then chattr +i "$1" 2>/dev/null; else chmod a-w "$1"; fi
  ! (: > "$1/probe") 2>/dev/null
}

unlock_all
if [ "$action" = stop ]; then rm -rf "$dir"; exit 0; fi

mkdir -p "$dir"
root=$(mktemp -d /tmp/zorvo-locked-XXXXXX)
echo "$root" > "$dir/root"
mkdir -p "$root/suite/Prg" "$root/suite/Upgrade" "$root/suite/Set" "$root/locked/Prg" "$root/locked/Set"
: > "$root/suite/Set/Kelm.dat"
: > "$root/locked/Set/Kelm.dat"
if lock "$root/suite/Upgrade" && lock "$root/locked/Prg"; then
  echo "root=$root" > "$info"
else
  echo "skip=folders cannot be locked here (root needs chattr on a file system that has it)" > "$info"
fi
