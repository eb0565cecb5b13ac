# shellcheck shell=bash
# Sourced by the scripts that start nginx (and tinyproxy) on loopback ephemeral ports for the tests
# and the demo. A server's pid lies in <dir>/<name>.pid; the served tree lies in a /tmp folder named in
# <dir>/root, outside the build tree so that nginx's worker user can read it.

# Ends the servers of <dir> and removes their trees.
loopback_stop() {
  local pid
  for pid in "$1"/*.pid; do
    [ -f "$pid" ] && kill "$(cat "$pid")" 2>/dev/null
  done
  [ -f "$1/root" ] && rm -rf "$(cat "$1/root")"
  rm -rf "$1"
  return 0
}

# The first of the named tools that is not installed, if any.
loopback_missing_tool() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool"; return 0; }
  done
}

# Ends a start that cannot go on: says why on standard error, stops what <dir> started, and fails, so
# that the tests which need the servers fail with it.
loopback_fail() {
  echo "$2" >&2
  loopback_stop "$1"
  exit 1
}

# Begins a start of <dir>'s servers: stops earlier ones, fails when one of the tools named after the tag
# is not installed, and sets root (loopback_make_root with the tag).
loopback_begin() {
  local dir=$1 tag=$2 missing
  shift 2
  loopback_stop "$dir"
  mkdir -p "$dir"
  missing=$(loopback_missing_tool "$@")
  [ -z "$missing" ] || loopback_fail "$dir" "$missing is not installed"
  loopback_make_root "$dir" "$tag"
}

# $root/htpasswd for nginx's Basic-protected folders: user "zorvo" (nginx refuses an empty name),
# password "P".
loopback_htpasswd() {
  printf 'zorvo:%s\n' "$(openssl passwd -apr1 P)" > "$root/htpasswd"
  chmod 644 "$root/htpasswd"
}

# Starts tinyproxy for <dir> on 127.0.0.1:<port> with log level <level>; its log is
# $root/logs/tinyproxy.log.
loopback_start_tinyproxy() {
  chmod 777 "$root/logs"
  cat > "$root/tinyproxy.conf" <<CONF
User nobody
Group nogroup
Port $2
Listen 127.0.0.1
Timeout 60
LogFile "$root/logs/tinyproxy.log"
LogLevel $3
MaxClients 20
Allow 127.0.0.1
CONF
  setsid tinyproxy -d -c "$root/tinyproxy.conf" </dev/null >"$root/logs/tinyproxy.out" 2>&1 &
  echo $! > "$1/tinyproxy.pid"
}

loopback_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# Sets root to a new /tmp/zorvo-<tag>-XXXXXX for <dir>, with its logs folder.
loopback_make_root() {
  root=$(mktemp -d "/tmp/zorvo-$2-XXXXXX")
  echo "$root" > "$1/root"
  chmod 755 "$root"
  mkdir -p "$root/logs"
}

# Starts nginx for <dir> with the given server blocks. Needs root from loopback_make_root; nginx's own
# complaints go to $root/logs/start.log.
loopback_start_nginx_servers() {
  cat > "$root/nginx.conf" <<CONF
pid $1/nginx.pid;
error_log $root/logs/error.log;
worker_processes 1;
events { worker_connections 64; }
http {
  access_log $root/logs/access.log;
  client_body_temp_path $root/logs;
  default_type application/octet-stream;
$2
}
CONF
  nginx -p "$root" -c "$root/nginx.conf" 2>"$root/logs/start.log"
}

# Starts nginx for <dir> on 127.0.0.1:<port> serving <www>; further directives of its server block
# may follow.
loopback_start_nginx() {
  loopback_start_nginx_servers "$1" "  server {
    listen 127.0.0.1:$2;
    root $3;
${4:-}
  }"
}

# Waits up to 10 s for the port to accept a connection, sending nothing, so that no request is logged.
loopback_wait_open() {
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# True once a GET of <path> on the port gets an HTTP status line back.
loopback_answers() {
  local reply
  reply=$( (exec 3<>"/dev/tcp/127.0.0.1/$1" && printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$2" >&3 &&
            head -c 12 <&3) 2>/dev/null)
  [[ $reply == HTTP/1.* ]]
}

loopback_wait_answers() {
  for _ in $(seq 100); do
    loopback_answers "$1" "$2" && return 0
    sleep 0.1
  done
  return 1
}
