#!/usr/bin/env bash
# Starts (or stops) a proxy that asks for the Windows logon, for the logon tests: squid offering NTLM and
# Basic, in front of nginx. NTLM is judged by ntlm_test_authenticator.py, which accepts an NTLMv2 answer
# made with the password "heslo-tajné" (squid's own ntlm_fake_auth sends a challenge that strict clients
# refuse). Only user names holding "jan" are let through; for any other squid asks again (407). CONNECT
# goes to any port. The test reads <dir>/servers.txt.
# Usage: squid.sh start|stop <dir>
set -u
action=$1 dir=$2
info=$dir/servers.txt
. "$(dirname "$0")/../../../scripts/loopback.sh"

if [ "$action" = stop ]; then loopback_stop "$dir"; exit 0; fi

loopback_begin "$dir" squid nginx squid python3
helpers=/usr/lib/squid
[ -x "$helpers/basic_fake_auth" ] || loopback_fail "$dir" "squid's basic_fake_auth is not installed"
# Where squid's own user can run it, with the system's python3 (not one of root's own).
install -m 755 "$(dirname "$0")/ntlm_test_authenticator.py" "$root/ntlm_test_authenticator.py"
www=$root/www
mkdir -p "$www"
printf 'za proxy serverem' > "$www/logon.txt"
chmod -R a+rX "$www"
chmod 777 "$root/logs"

web_port=$(loopback_free_port)
proxy_port=$(loopback_free_port)
loopback_start_nginx "$dir" "$web_port" "$www" || loopback_fail "$dir" "nginx did not start: $(cat "$root/logs/start.log")"

cat > "$root/squid.conf" <<CONF
http_port 127.0.0.1:$proxy_port
pid_filename none
cache_log $root/logs/squid-cache.log
access_log stdio:$root/logs/squid-access.log squid
logformat squid %ts.%03tu %6tr %>a %Ss/%03>Hs %<st %rm %ru %[un %Sh/%<a %mt
cache deny all
cache_mem 8 MB
coredump_dir $root/logs
shutdown_lifetime 1 seconds
pinger_enable off
auth_param ntlm program /usr/bin/python3 $root/ntlm_test_authenticator.py heslo-tajné
auth_param ntlm children 2
auth_param basic program $helpers/basic_fake_auth
auth_param basic children 1
auth_param basic realm zorvo
acl jan proxy_auth_regex -i jan
http_access deny !jan
http_access allow jan
CONF
setsid squid -N -f "$root/squid.conf" </dev/null >"$root/logs/squid.out" 2>&1 &
echo $! > "$dir/squid.pid"

loopback_wait_answers "$web_port" /logon.txt || loopback_fail "$dir" "nginx does not answer"
loopback_wait_answers "$proxy_port" "http://127.0.0.1:$web_port/logon.txt" ||
  loopback_fail "$dir" "squid does not answer: $(cat "$root/logs/squid.out"; tail -n 5 "$root/logs/squid-cache.log")"

cat > "$info" <<INFO
web_port=$web_port
proxy_port=$proxy_port
www=$www
access_log=$root/logs/squid-access.log
INFO
echo "nginx on $web_port, squid (NTLM) on $proxy_port"
