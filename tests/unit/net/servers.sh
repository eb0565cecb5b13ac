#!/usr/bin/env bash
# Starts (or stops) the real servers of the HTTP client tests on loopback: nginx serving an update
# root with one Basic-protected folder, and tinyproxy in front of it. Ports are ephemeral. The test
# reads <dir>/servers.txt; when a server cannot start, the script fails and so do the tests.
# Usage: servers.sh start|stop <dir>
set -u
action=$1 dir=$2
info=$dir/servers.txt
. "$(dirname "$0")/../../../scripts/loopback.sh"

if [ "$action" = stop ]; then loopback_stop "$dir"; exit 0; fi

loopback_begin "$dir" net nginx tinyproxy openssl python3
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
loopback_htpasswd

web_port=$(loopback_free_port)
proxy_port=$(loopback_free_port)
auth_proxy_port=$(loopback_free_port)
# An automatic configuration script: the upgrade folder through tinyproxy, the rest direct.
cat > "$www/proxy.pac" <<PAC
function FindProxyForURL(url, host) {
  if (shExpMatch(url, "*/ftp/upgrade/*")) return "PROXY 127.0.0.1:$proxy_port";
  return "DIRECT";
}
PAC
chmod a+r "$www/proxy.pac"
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
    # A mirror that is always busy.
    location /busy/ { return 503; }
    location /private/ {
      auth_basic \"upgrade\";
      auth_basic_user_file $root/htpasswd;
    }" || loopback_fail "$dir" "nginx did not start: $(cat "$root/logs/start.log")"
loopback_start_tinyproxy "$dir" "$proxy_port" Info

# A second one that asks for a user name and password (407 with a Basic challenge).
sed -e "s/^Port .*/Port $auth_proxy_port/" -e "s|tinyproxy.log|tinyproxy-auth.log|" "$root/tinyproxy.conf" \
  > "$root/tinyproxy-auth.conf"
echo 'BasicAuth zorvo tajneheslo' >> "$root/tinyproxy-auth.conf"
setsid tinyproxy -d -c "$root/tinyproxy-auth.conf" </dev/null >"$root/logs/tinyproxy-auth.out" 2>&1 &
echo $! > "$dir/tinyproxy-auth.pid"

loopback_wait_answers "$web_port" /UpgKelmUpdt.ini || loopback_fail "$dir" "nginx does not answer"
loopback_wait_answers "$proxy_port" "http://127.0.0.1:$web_port/UpgKelmUpdt.ini" ||
  loopback_fail "$dir" "tinyproxy does not answer: $(cat "$root/logs/tinyproxy.out")"
loopback_wait_answers "$auth_proxy_port" "http://127.0.0.1:$web_port/UpgKelmUpdt.ini" ||
  loopback_fail "$dir" "tinyproxy with BasicAuth does not answer: $(cat "$root/logs/tinyproxy-auth.out")"

cat > "$info" <<INFO
web_port=$web_port
proxy_port=$proxy_port
auth_proxy_port=$auth_proxy_port
www=$www
proxy_log=$root/logs/tinyproxy.log
INFO
echo "nginx on $web_port, tinyproxy on $proxy_port and $auth_proxy_port (BasicAuth)"
