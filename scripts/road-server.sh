#!/usr/bin/env bash
# Starts (or stops) nginx on a loopback ephemeral port serving an empty update root for the road of one
# update (scripts/demo.sh and the road's end-to-end test); the road publishes into it. Writes
# <dir>/server.txt with the port, the served folder (www=, a Linux path) and the access log.
# Usage: road-server.sh start|stop <dir>
set -u
action=$1 dir=$2
info=$dir/server.txt

stop() {
  [ -f "$dir/nginx.pid" ] && kill "$(cat "$dir/nginx.pid")" 2>/dev/null
  [ -f "$dir/root" ] && rm -rf "$(cat "$dir/root")"
  rm -rf "$dir"
  return 0
}

if [ "$action" = stop ]; then stop; exit 0; fi
[ "$action" = start ] || { echo "usage: road-server.sh start|stop <dir>" >&2; exit 2; }

stop
mkdir -p "$dir"
for tool in nginx python3; do
  command -v "$tool" >/dev/null || { echo "road-server: $tool is not installed" >&2; exit 1; }
done

# Outside the build tree, so that nginx's worker user can read what the road publishes there.
root=$(mktemp -d /tmp/zorvo-road-XXXXXX)
echo "$root" > "$dir/root"
chmod 755 "$root"
mkdir -p "$root/www" "$root/logs"
chmod 777 "$root/www"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$root/nginx.conf" <<CONF
pid $dir/nginx.pid;
error_log $root/logs/error.log;
worker_processes 1;
events { worker_connections 64; }
http {
  access_log $root/logs/access.log;
  client_body_temp_path $root/logs;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port;
    root $root/www;
  }
}
CONF
if ! nginx -p "$root" -c "$root/nginx.conf" 2>"$root/logs/start.log"; then
  echo "road-server: nginx did not start: $(cat "$root/logs/start.log")" >&2
  stop
  exit 1
fi
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
cat > "$info" <<INFO
port=$port
www=$root/www
access_log=$root/logs/access.log
INFO
