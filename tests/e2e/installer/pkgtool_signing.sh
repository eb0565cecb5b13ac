#!/usr/bin/env bash
# pkgtool under Wine with a real signer: a package made from a signed installer is signed anew by the
# sign command before its size and SHA-256 go into the index, and binutils and osslsigncode read it; a
# template with a COFF symbol table gives a package whose symbols binutils still finds; a sign command
# that fails, or ends without signing, publishes nothing. The output folder's name has a blank, an & and
# a %: {file} reaches the signer as one argument.
# Usage: pkgtool_signing.sh PKGTOOL.exe UpgradeSetup.exe PROGRAM_WITH_SYMBOLS.exe OBJDUMP WORK_DIR
set -u
pkgtool=$1 installer=$2 with_symbols=$3 objdump=$4 work=$5
here=$(dirname "$0")
scripts="$here/../../../scripts"
status=0
fail() { echo "FAIL: $*"; status=1; }
dos() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }

rm -rf "$work"
mkdir -p "$work/src" "$work/out dir & 100%"
out="$work/out dir & 100%"
bash "$here/../../support/signed_programs.sh" start "$work/pki" "$installer" >"$work/pki.log" 2>&1 ||
  { cat "$work/pki.log"; exit 1; }
pki=$work/pki
printf 'payload\r\n' > "$work/src/Data.txt"
sign="bash $(realpath "$scripts/sign-file.sh") $pki/publisher.pem $pki/publisher.key {file}"

# pkgtool TEMPLATE PACKAGE [more arguments]: its exit code; its output in $work/<PACKAGE>.log.
pkgtool() {
  local template=$1 package=$2
  shift 2
  "$scripts/wine-run.sh" "$pkgtool" --installer "$(dos "$template")" --package "$package" --out "$(dos "$out")" \
    --program-label "Kelm - Test" --upgrade-label "upgrade" --version-label 2.2.0.3 --payload "Data.txt=" \
    --folder "$(dos "$work/src")" --index "$(dos "$out/upgkelmupdt.ini")" --build 2.2.0.3 "$@" \
    >"$work/$package.log" 2>&1
}
ini_value() { tr -d '\r' < "$out/upgkelmupdt.ini" | sed -n "/^\[$1\]/,/^\[/p" | sed -n "s/^$2=//p"; }

# A signed template, signed anew.
pkgtool "$pki/signed.exe" UpgKelmSigned --sign-command "$sign" || fail "signing run: $(cat "$work/UpgKelmSigned.log")"
package="$out/UpgKelmSigned.exe"
"$objdump" -p "$package" >"$work/objdump.txt" 2>&1 || fail "objdump cannot read the signed package: $(tail -3 "$work/objdump.txt")"
osslsigncode verify -CAfile "$pki/ca.pem" -in "$package" >"$work/verify.txt" 2>&1 ||
  fail "osslsigncode does not verify the package: $(tail -5 "$work/verify.txt")"
grep -q "Zorvo Test Publisher" "$work/verify.txt" || fail "the package is not signed by the publisher"
[ "$(ini_value UpgKelmSigned SHA256.exe)" = "$(sha256sum "$package" | cut -d' ' -f1)" ] ||
  fail "the index's SHA-256 is not the signed package's"
[ "$(ini_value UpgKelmSigned Size.exe)" = "$(stat -c %s "$package")" ] || fail "the index's size is not the signed package's"

# A template with a symbol table: the package's symbols are where its header says, its checksum is right.
pkgtool "$with_symbols" UpgKelmSymbols || fail "symbols run: $(cat "$work/UpgKelmSymbols.log")"
package="$out/UpgKelmSymbols.exe"
"$objdump" -t "$package" >"$work/symbols.txt" 2>&1 || fail "objdump cannot read the package's symbols: $(tail -3 "$work/symbols.txt")"
grep -q "main" "$work/symbols.txt" || fail "the package's symbol table has no main"
python3 - "$package" <<'PY' || fail "the package's PE checksum is wrong"
import struct, sys
data = open(sys.argv[1], "rb").read()
field = struct.unpack_from("<I", data, 0x3C)[0] + 24 + 64
total = 0
for at in range(0, len(data), 2):
    if at in (field, field + 2):
        continue
    total += struct.unpack_from("<H", data, at)[0] if at + 1 < len(data) else data[at]
    total = (total & 0xFFFF) + (total >> 16)
total = ((total & 0xFFFF) + (total >> 16)) + len(data)
sys.exit(0 if total == struct.unpack_from("<I", data, field)[0] else 1)
PY

# Sign commands that fail or do not sign: exit 1, nothing of the package, the index as it was.
cp "$out/upgkelmupdt.ini" "$work/index.before"
for command in "false {file}" "true {file}" "/no/such/signer {file}" "bash $(realpath "$scripts/sign-file.sh") $pki/publisher.pem /no/key {file}"; do
  pkgtool "$pki/signed.exe" UpgKelmRefused --sign-command "$command"
  code=$?
  [ $code = 1 ] || fail "\"$command\": exit code $code, not 1"
  left=$(cd "$out" && ls | grep -v -e '^UpgKelmSigned\.exe$' -e '^UpgKelmSymbols\.exe$' -e '^upgkelmupdt\.ini$')
  [ -z "$left" ] || fail "\"$command\" left: $left"
  cmp -s "$out/upgkelmupdt.ini" "$work/index.before" || fail "\"$command\" changed the index"
done
pkgtool "$pki/signed.exe" UpgKelmRefused --sign-command "true {file}"
grep -q "ended without signing" "$work/UpgKelmRefused.log" || fail "no word of a command that did not sign: $(cat "$work/UpgKelmRefused.log")"
pkgtool "$pki/signed.exe" UpgKelmRefused --sign-command "signtool sign"
grep -q "needs a program and {file}" "$work/UpgKelmRefused.log" || fail "a command without {file} was taken"

[ $status = 0 ] && echo "pkgtool signs its packages and publishes nothing when signing fails"
exit $status
