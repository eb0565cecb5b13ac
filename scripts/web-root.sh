#!/usr/bin/env bash
# Starts (or stops) nginx on a loopback ephemeral port serving an empty update root, which its users
# fill: the road of one update (scripts/demo.sh and the road's end-to-end test) publishes into it, the
# search and download tests write one sub-folder per test. Writes <dir>/server.txt with the port, the
# served folder (www=, a Linux path) and the access log. Where nginx cannot serve, the script fails, and
# so do the tests that need it.
# With --tls the same root is also served over HTTPS (tls_port=) with a certificate for localhost and
# 127.0.0.1 from a test authority made here (ca_pem=, and ca_der= for the Windows root store).
# With --signer the same authority also issues a code-signing certificate for the run's packages
# (signer_pem=, signer_key=; publisher= the name Windows shows for it).
# Usage: web-root.sh start|stop <dir> [--tls] [--signer]
set -u
action=$1 dir=$2 tls="" signer=""
for option in "${@:3}"; do
  case $option in
    --tls) tls=$option ;;
    --signer) signer=$option ;;
    *) echo "web-root: unknown option $option" >&2; exit 2 ;;
  esac
done
info=$dir/server.txt
. "$(dirname "$0")/loopback.sh"

unavailable() { loopback_fail "$dir" "web-root: $1"; }

if [ "$action" = stop ]; then loopback_stop "$dir"; exit 0; fi
[ "$action" = start ] || { echo "usage: web-root.sh start|stop <dir> [--tls] [--signer]" >&2; exit 2; }

loopback_begin "$dir" web nginx python3
mkdir -p "$root/www"
chmod 777 "$root/www"
port=$(loopback_free_port)
tls_directives="" tls_info="" signer_info=""
pki=$root/pki
if [ -n "$tls$signer" ]; then
  . "$(dirname "$0")/test-pki.sh"
  pki_make_ca "$pki" ca "Zorvo Test CA" || unavailable "openssl could not make the authority: $(tail -3 "$pki/log")"
fi
if [ -n "$signer" ]; then
  publisher="Zorvo Demo Publisher"
  pki_make_signer "$pki" signer ca "$publisher" ||
    unavailable "openssl could not make the code-signing certificate: $(tail -3 "$pki/log")"
  signer_info="signer_pem=$pki/signer.pem
signer_key=$pki/signer.key
publisher=$publisher"
  [ -n "$tls" ] || signer_info+="
ca_der=$pki/ca.der"
fi
if [ -n "$tls" ]; then
  tls_port=$(loopback_free_port)
  pki_make_cert "$pki" server ca "DNS:localhost, IP:127.0.0.1" "$(date -u +%Y%m%d%H%M%SZ -d '-1 day')" \
      "$(date -u +%Y%m%d%H%M%SZ -d '+30 days')" || unavailable "openssl could not make a certificate: $(tail -3 "$pki/log")"
  tls_directives="    listen 127.0.0.1:$tls_port ssl;
    ssl_certificate $pki/server.pem;
    ssl_certificate_key $pki/server.key;
    ssl_protocols TLSv1.2 TLSv1.3;"
  tls_info="tls_port=$tls_port
ca_pem=$pki/ca.pem
ca_der=$pki/ca.der"
fi
loopback_start_nginx "$dir" "$port" "$root/www" "$tls_directives" ||
  unavailable "nginx did not start: $(cat "$root/logs/start.log")"
loopback_wait_open "$port"
[ -z "$tls" ] || loopback_wait_open "$tls_port"
cat > "$info" <<INFO
port=$port
www=$root/www
access_log=$root/logs/access.log
${tls_info}
${signer_info}
INFO
