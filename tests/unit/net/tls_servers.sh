#!/usr/bin/env bash
# Starts (or stops) the HTTPS servers of the TLS tests on loopback: a test certificate authority made
# here with OpenSSL, nginx serving one update root over TLS with a good certificate, one from an unknown
# authority, one for another name and an expired one, a plain-HTTP server that redirects to the good
# one, and tinyproxy for CONNECT tunnels. Ports are ephemeral. The test reads <dir>/servers.txt; when a
# server cannot start, the script fails and so do the tests.
# Usage: tls_servers.sh start|stop <dir>
set -u
action=$1 dir=$2
info=$dir/servers.txt
. "$(dirname "$0")/../../../scripts/loopback.sh"

if [ "$action" = stop ]; then loopback_stop "$dir"; exit 0; fi

loopback_begin "$dir" tls nginx tinyproxy openssl python3
www=$root/www pki=$root/pki
mkdir -p "$www/private" "$pki"
printf '[UPGRADE]\r\nPocet=1\r\n' > "$www/UpgKelmUpdt.ini"
head -c 3000000 /dev/urandom > "$www/Mzdy0101.exe"
head -c 40000000 /dev/zero > "$www/big.bin"
printf 'tajne' > "$www/private/secret.txt"
chmod -R a+rX "$www"
loopback_htpasswd

fail() { loopback_fail "$dir" "$1"; }

. "$(dirname "$0")/../../../scripts/test-pki.sh"
pki_make_ca "$pki" ca "Zorvo Test CA" || fail "openssl could not make the test authority"
pki_make_ca "$pki" rogue "Unknown Test CA" || fail "openssl could not make the rogue authority"
now=$(date -u +%Y%m%d%H%M%SZ -d '-1 day') later=$(date -u +%Y%m%d%H%M%SZ -d '+30 days')
pki_make_cert "$pki" good ca "DNS:localhost, IP:127.0.0.1" "$now" "$later" &&
  pki_make_cert "$pki" untrusted rogue "DNS:localhost, IP:127.0.0.1" "$now" "$later" &&
  pki_make_cert "$pki" wrongname ca "DNS:other.example" "$now" "$later" &&
  pki_make_cert "$pki" expired ca "DNS:localhost, IP:127.0.0.1" 20200101000000Z 20210101000000Z ||
  fail "openssl could not make the certificates: $(tail -3 "$pki/log")"

web_port=$(loopback_free_port)
declare -A tls_port
for name in good untrusted wrongname expired; do tls_port[$name]=$(loopback_free_port); done
proxy_port=$(loopback_free_port)

tls_server() {
  cat <<CONF
  server {
    listen 127.0.0.1:${tls_port[$1]} ssl;
    ssl_certificate $pki/$1.pem;
    ssl_certificate_key $pki/$1.key;
    ssl_protocols TLSv1.2 TLSv1.3;
    root $www;
    absolute_redirect off;
    location = /old.ini { return 301 /UpgKelmUpdt.ini; }
    location = /login { add_header Set-Cookie "sid=s1; Path=/; Secure"; return 302 /check; }
    location = /check {
      if (\$cookie_sid = s1) { return 200 "cookie ok"; }
      return 403;
    }
    location = /to-plain { return 302 http://127.0.0.1:$web_port/check; }
    location /private/ {
      auth_basic "upgrade";
      auth_basic_user_file $root/htpasswd;
    }
  }
CONF
}

loopback_start_nginx_servers "$dir" "  server {
    listen 127.0.0.1:$web_port;
    root $www;
    location = /to-https { return 301 https://localhost:${tls_port[good]}/UpgKelmUpdt.ini; }
    location = /check {
      if (\$cookie_sid = s1) { return 200 \"cookie sent\"; }
      return 200 \"no cookie\";
    }
  }
$(for name in good untrusted wrongname expired; do tls_server "$name"; done)" ||
  fail "nginx did not start: $(cat "$root/logs/start.log")"
loopback_start_tinyproxy "$dir" "$proxy_port" Connect

loopback_wait_answers "$web_port" /UpgKelmUpdt.ini || fail "nginx does not answer"
for name in good untrusted wrongname expired; do loopback_wait_open "${tls_port[$name]}" || fail "nginx does not listen for $name"; done
loopback_wait_answers "$proxy_port" "http://127.0.0.1:$web_port/UpgKelmUpdt.ini" || fail "tinyproxy does not answer"

cat > "$info" <<INFO
web_port=$web_port
good_port=${tls_port[good]}
untrusted_port=${tls_port[untrusted]}
wrongname_port=${tls_port[wrongname]}
expired_port=${tls_port[expired]}
proxy_port=$proxy_port
www=$www
ca_pem=$pki/ca.pem
ca_der=$pki/ca.der
proxy_log=$root/logs/tinyproxy.log
INFO
echo "https on ${tls_port[good]} (good), http on $web_port, tinyproxy on $proxy_port"
