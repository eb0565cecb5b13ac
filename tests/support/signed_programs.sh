#!/usr/bin/env bash
# Makes the programs of the signature tests with a real signer (osslsigncode): a code-signing authority
# of the tests' own (the test puts its root among the prefix's trusted roots), the publisher's and another
# publisher's certificates from it, a signer from an authority nobody trusts, and copies of a program:
#   unsigned.exe   as built
#   signed.exe     signed by the publisher ("Zorvo Test Publisher"; its SHA-1 thumbprint in publisher.sha1)
#   other.exe      signed by another publisher of the same authority
#   changed.exe    signed by the publisher, then one byte of its code changed
#   untrusted.exe  signed by a publisher of the unknown authority
#   unknown-root.exe  the same, the unknown authority's certificate carried in the signature
# Usage: signed_programs.sh start|stop <dir> <program.exe>   (start makes them anew)
set -euo pipefail
action=$1 dir=$2
if [ "$action" = stop ]; then rm -rf "$dir"; exit 0; fi
program=$3
scripts="$(dirname "$0")/../../scripts"
. "$scripts/test-pki.sh"
rm -rf "$dir"
mkdir -p "$dir"
pki_make_ca "$dir" ca "Zorvo Test Code Signing CA" && pki_make_ca "$dir" rogue "Unknown Code Signing CA" &&
  pki_make_signer "$dir" publisher ca "Zorvo Test Publisher" && pki_make_signer "$dir" other ca "Other Test Publisher" &&
  pki_make_signer "$dir" stranger rogue "Zorvo Test Publisher" ||
  { echo "openssl could not make the certificates: $(tail -3 "$dir/log")" >&2; exit 1; }
openssl x509 -in "$dir/publisher.pem" -noout -fingerprint -sha1 | sed 's/.*=//' > "$dir/publisher.sha1"
cat "$dir/stranger.pem" "$dir/rogue.pem" > "$dir/stranger-chain.pem"
cp "$dir/stranger.key" "$dir/stranger-chain.key"

cp "$program" "$dir/unsigned.exe"
for copy in signed:publisher other:other changed:publisher untrusted:stranger unknown-root:stranger-chain; do
  cp "$program" "$dir/${copy%%:*}.exe"
  bash "$scripts/sign-file.sh" "$dir/${copy#*:}.pem" "$dir/${copy#*:}.key" "$dir/${copy%%:*}.exe" "Zorvo test"
done
# One byte inside the first section, well past the headers.
python3 - "$dir/changed.exe" <<'PY'
import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(0x1000)
    byte = f.read(1)[0]
    f.seek(0x1000)
    f.write(bytes([byte ^ 0xFF]))
PY
chmod -R a+rX "$dir"
