#!/usr/bin/env bash
# Starts (or stops) nginx on a loopback ephemeral port serving an empty update root, which its users
# fill: the road of one update (scripts/demo.sh and the road's end-to-end test) publishes into it, the
# search and download tests write one sub-folder per test. Writes <dir>/server.txt with the port, the
# served folder (www=, a Linux path) and the access log. Where nginx cannot serve, the script fails;
# with --skip-when-unavailable it writes a line "skip=<reason>" there instead, which makes tests skip.
# Usage: web-root.sh start|stop <dir> [--skip-when-unavailable]
set -u
action=$1 dir=$2 skip=${3:-}
info=$dir/server.txt
. "$(dirname "$0")/loopback.sh"

unavailable() {
  if [ "$skip" = --skip-when-unavailable ]; then
    echo "skip=$1" > "$info"
    exit 0
  fi
  echo "web-root: $1" >&2
  loopback_stop "$dir"
  exit 1
}

if [ "$action" = stop ]; then loopback_stop "$dir"; exit 0; fi
[ "$action" = start ] || { echo "usage: web-root.sh start|stop <dir> [--skip-when-unavailable]" >&2; exit 2; }

loopback_stop "$dir"
mkdir -p "$dir"
missing=$(loopback_missing_tool nginx python3)
[ -z "$missing" ] || unavailable "$missing is not installed"

loopback_make_root "$dir" web
mkdir -p "$root/www"
chmod 777 "$root/www"
port=$(loopback_free_port)
loopback_start_nginx "$dir" "$port" "$root/www" || unavailable "nginx did not start: $(cat "$root/logs/start.log")"
loopback_wait_open "$port"
cat > "$info" <<INFO
port=$port
www=$root/www
access_log=$root/logs/access.log
INFO
