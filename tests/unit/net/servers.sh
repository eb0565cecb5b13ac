#!/usr/bin/env bash
# Starts (or stops) the real servers of the HTTP client tests on loopback: nginx serving an update
# root with one Basic-protected folder, and tinyproxy in front of it. Ports are ephemeral. The test
# reads <dir>/servers.txt; a line "skip=<reason>" there makes it skip.
# Usage: servers.sh start|stop <dir>
set -u
action=$1 dir=$2
info=$dir/servers.txt

stop() {
  [ -f "$dir/nginx.pid" ] && kill "$(cat "$dir/nginx.pid")" 2>/dev/null
  [ -f "$dir/tinyproxy.pid" ] && kill "$(cat "$dir/tinyproxy.pid")" 2>/dev/null
  [ -f "$dir/root" ] && rm -rf "$(cat "$dir/root")"
  rm -rf "$dir"
  return 0
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# True once a GET on the port gets an HTTP status line back.
answers() {
  local reply
  reply=$( (exec 3<>"/dev/tcp/127.0.0.1/$1" && printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$2" >&3 &&
            head -c 12 <&3) 2>/dev/null)
  [[ $reply == HTTP/1.* ]]
}

wait_until_answers() {
  for _ in $(seq 100); do answers "$1" "$2" && return 0; sleep 0.1; done
  return 1
}

if [ "$action" = stop ]; then stop; exit 0; fi

stop
mkdir -p "$dir"
for tool in nginx tinyproxy openssl python3; do
  if ! command -v "$tool" >/dev/null; then echo "skip=$tool is not installed" > "$info"; exit 0; fi
done

# The served files live outside the build tree so that nginx's worker user can read them.
root=$(mktemp -d /tmp/zorvo-net-XXXXXX)
echo "$root" > "$dir/root"
chmod 755 "$root"
www=$root/www
mkdir -p "$www/ftp/upgrade" "$www/private" "$root/logs"
printf '[UPGRADE]\r\nPocet=1\r\n' > "$www/UpgKelmUpdt.ini"
printf '[UPGRADE]\r\nPocet=2\r\n' > "$www/ftp/upgrade/UpgKelmMzdy.ini"
head -c 3000000 /dev/urandom > "$www/ftp/upgrade/Mzdy0101.exe"
printf 'tajne' > "$www/private/secret.txt"
chmod -R a+rX "$www"
# nginx refuses an empty user name, so this folder has one; the password is what the test sets.
printf 'zorvo:%s\n' "$(openssl passwd -apr1 P)" > "$root/htpasswd"
chmod 644 "$root/htpasswd"

web_port=$(free_port)
proxy_port=$(free_port)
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
    listen 127.0.0.1:$web_port;
    root $www;
    absolute_redirect off;
    location = /old.ini { return 301 /UpgKelmUpdt.ini; }
    location = /login { add_header Set-Cookie "sid=abc; Path=/"; return 302 /check; }
    location = /check {
      if (\$cookie_sid = abc) { return 200 "cookie ok"; }
      return 403;
    }
    location /private/ {
      auth_basic "upgrade";
      auth_basic_user_file $root/htpasswd;
    }
  }
}
CONF
nginx -p "$root" -c "$root/nginx.conf" 2>"$root/logs/start.log" || { echo "skip=nginx did not start: $(cat "$root/logs/start.log")" > "$info"; exit 1; }

chmod 777 "$root/logs"
cat > "$root/tinyproxy.conf" <<CONF
User nobody
Group nogroup
Port $proxy_port
Listen 127.0.0.1
Timeout 60
LogFile "$root/logs/tinyproxy.log"
LogLevel Info
MaxClients 20
Allow 127.0.0.1
CONF
setsid tinyproxy -d -c "$root/tinyproxy.conf" </dev/null >"$root/logs/tinyproxy.out" 2>&1 &
echo $! > "$dir/tinyproxy.pid"

wait_until_answers "$web_port" /UpgKelmUpdt.ini || { echo "nginx does not answer" >&2; exit 1; }
wait_until_answers "$proxy_port" "http://127.0.0.1:$web_port/UpgKelmUpdt.ini" || { echo "tinyproxy does not answer" >&2; cat "$root/logs/tinyproxy.out" >&2; exit 1; }

cat > "$info" <<INFO
web_port=$web_port
proxy_port=$proxy_port
www=$www
proxy_log=$root/logs/tinyproxy.log
INFO
echo "nginx on $web_port, tinyproxy on $proxy_port"
