#!/usr/bin/env bash
# Starts (or stops) the real servers of the HTTP client tests on loopback: nginx serving an update
# root with one Basic-protected folder, and tinyproxy in front of it. Ports are ephemeral. The test
# reads <dir>/servers.txt; a line "skip=<reason>" there makes it skip.
# Usage: servers.sh start|stop <dir>
set -u
action=$1 dir=$2
info=$dir/servers.txt
. "$(dirname "$0")/../../../scripts/loopback.sh"

if [ "$action" = stop ]; then loopback_stop "$dir"; exit 0; fi

loopback_stop "$dir"
mkdir -p "$dir"
missing=$(loopback_missing_tool nginx tinyproxy openssl python3)
if [ -n "$missing" ]; then echo "skip=$missing is not installed" > "$info"; exit 0; fi

loopback_make_root "$dir" net
www=$root/www
mkdir -p "$www/ftp/upgrade" "$www/private" "$www/scratch"
printf '[UPGRADE]\r\nPocet=1\r\n' > "$www/UpgKelmUpdt.ini"
printf '[UPGRADE]\r\nPocet=2\r\n' > "$www/ftp/upgrade/UpgKelmMzdy.ini"
head -c 3000000 /dev/urandom > "$www/ftp/upgrade/Mzdy0101.exe"
printf 'tajne' > "$www/private/secret.txt"
# Names in code page 1250, as a server whose files carry the index's own bytes has them ("kŮŇ", "ěščř").
printf '[UPGRADE]\r\nPocet=3\r\n' > "$www/upgkelmupdtk"$'\xd9\xd2'".ini"
printf 'balik 2501' > "$www/ftp/upgrade/UpgKelmwage2501"$'\xec\x9a\xe8\xf8'".exe"
chmod -R a+rX "$www"
# Files the resume tests write and change between two transfers.
chmod 777 "$www/scratch"
# nginx refuses an empty user name, so this folder has one; the password is what the test sets.
printf 'zorvo:%s\n' "$(openssl passwd -apr1 P)" > "$root/htpasswd"
chmod 644 "$root/htpasswd"

web_port=$(loopback_free_port)
proxy_port=$(loopback_free_port)
auth_proxy_port=$(loopback_free_port)
loopback_start_nginx "$dir" "$web_port" "$www" "
    absolute_redirect off;
    location = /old.ini { return 301 /UpgKelmUpdt.ini; }
    location = /login { add_header Set-Cookie \"sid=abc; Path=/\"; return 302 /check; }
    location = /check {
      if (\$cookie_sid = abc) { return 200 \"cookie ok\"; }
      return 403;
    }
    # The same files, slowly unless a range is asked, so that a test can stop a transfer in the middle.
    location /slow/ {
      alias $www/;
      if (\$http_range = \"\") { set \$limit_rate 400k; }
    }
    location /private/ {
      auth_basic \"upgrade\";
      auth_basic_user_file $root/htpasswd;
    }" || { echo "skip=nginx did not start: $(cat "$root/logs/start.log")" > "$info"; exit 1; }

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
# A second one that asks for a user name and password (407 with a Basic challenge).
sed -e "s/^Port .*/Port $auth_proxy_port/" -e "s|tinyproxy.log|tinyproxy-auth.log|" "$root/tinyproxy.conf" \
  > "$root/tinyproxy-auth.conf"
echo 'BasicAuth zorvo tajneheslo' >> "$root/tinyproxy-auth.conf"
setsid tinyproxy -d -c "$root/tinyproxy-auth.conf" </dev/null >"$root/logs/tinyproxy-auth.out" 2>&1 &
echo $! > "$dir/tinyproxy-auth.pid"

loopback_wait_answers "$web_port" /UpgKelmUpdt.ini || { echo "nginx does not answer" >&2; exit 1; }
loopback_wait_answers "$proxy_port" "http://127.0.0.1:$web_port/UpgKelmUpdt.ini" || { echo "tinyproxy does not answer" >&2; cat "$root/logs/tinyproxy.out" >&2; exit 1; }
loopback_wait_answers "$auth_proxy_port" "http://127.0.0.1:$web_port/UpgKelmUpdt.ini" || { echo "tinyproxy with BasicAuth does not answer" >&2; cat "$root/logs/tinyproxy-auth.out" >&2; exit 1; }

cat > "$info" <<INFO
web_port=$web_port
proxy_port=$proxy_port
auth_proxy_port=$auth_proxy_port
www=$www
proxy_log=$root/logs/tinyproxy.log
INFO
echo "nginx on $web_port, tinyproxy on $proxy_port and $auth_proxy_port (BasicAuth)"
