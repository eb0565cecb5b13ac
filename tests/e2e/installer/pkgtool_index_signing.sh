#!/usr/bin/env bash
# pkgtool.exe under Wine, looked at from the Linux side: the private key file is created new with mode
# 0600 and never through a symbolic link (Wine shows a link as the file or as nothing at all), and a
# signed index is published only on top of bytes that verify under the key.
# Usage: pkgtool_index_signing.sh <pkgtool.exe> <UpgradeSetup.exe>
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
pkgtool=$1 setup=$2
dir=$(mktemp -d /tmp/zorvo_pkgtool_index_signing.XXXXXX)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
# Runs pkgtool with the arguments; its output in $dir/out.txt, its exit code in $code.
tool() {
  "$here/../../../scripts/wine-run.sh" "$pkgtool" "$@" >"$dir/out.txt" 2>&1 </dev/null
  code=$?
}
expect_code() {  # <code> <what>
  [ "$code" = "$1" ] || fail "$2: exit code $code, expected $1: $(cat "$dir/out.txt")"
}
expect_output() {  # <text> <what>
  grep -qF -- "$1" "$dir/out.txt" || fail "$2: no \"$1\" in: $(cat "$dir/out.txt")"
}
umask 022

# The key file: created new, with an access list for the current user alone. Wine turns an entry for a
# user of the running token into the owner's and the group's bits alike and creates the file under the
# umask of its server, so with umask 022 the file gets 0640; never anything for others.
tool --make-key "Z:$dir/release.key"
expect_code 0 "make-key"
expect_output "PublicKey=" "make-key"
mode=$(stat -c %a "$dir/release.key" 2>/dev/null || echo missing)
[ "$mode" = 600 ] || [ "$mode" = 640 ] || fail "release.key has mode $mode"
cp "$dir/release.key" "$dir/release.copy"
tool --make-key "Z:$dir/release.key"
expect_code 1 "make-key over an existing key"
cmp -s "$dir/release.key" "$dir/release.copy" || fail "an existing key file was overwritten"

# A dangling link would create its target; a link to a file would overwrite it.
ln -s "$dir/planted-target.key" "$dir/dangling.key"
tool --make-key "Z:$dir/dangling.key"
expect_code 1 "make-key through a dangling link"
[ -e "$dir/planted-target.key" ] && fail "the dangling link's target was created"
[ -L "$dir/dangling.key" ] || fail "the dangling link was replaced"
echo "someone else's file" >"$dir/other.txt"
ln -s "$dir/other.txt" "$dir/linked.key"
tool --make-key "Z:$dir/linked.key"
expect_code 1 "make-key through a link to a file"
[ "$(cat "$dir/other.txt")" = "someone else's file" ] || fail "the linked file was written"

# Publishing into a signed index.
mkdir -p "$dir/src" "$dir/www"
echo "program" >"$dir/src/ZorvoWebUpdate.exe"
publish() {  # <package> [more arguments]
  local package=$1
  shift
  tool --installer "Z:$setup" --package "$package" --out "Z:$dir/www" \
    --program-label "Kelm - ZorvoWebUpdate" --upgrade-label u --version-label 2.2.0.3 \
    --payload "ZorvoWebUpdate.exe=" --folder "Z:$dir/src" --index "Z:$dir/www/UpgKelmUpdt.ini" --build 2.2.0.3 \
    --key "Z:$dir/release.key" "$@"
}
index="$dir/www/UpgKelmUpdt.ini"
publish UpgKelmUpdt2201
expect_code 0 "first publication"
grep -q $'^Name=upgkelmupdt.ini\r$' "$index" || fail "no Name=upgkelmupdt.ini in the index"
tail -n 1 "$index" | grep -q '^;Signature=' || fail "the signature is not the last line"
[ -f "$index.sig" ] || fail "no signature file for the earlier clients"
number1=$(sed -n 's/^Number=\([0-9]*\)\r$/\1/p' "$index")

# A section planted into the served index is not signed by the next publication.
python3 - "$index" <<'PY'
import sys
path = sys.argv[1]
text = open(path, "rb").read()
text = text.replace(b"[UPGRADE]\r\n", b"[UPGRADE]\r\nUpgKelmUpdt2299\r\n", 1)
text = text.replace(b"[Publication]", b"[UpgKelmUpdt2299]\r\nBuild=9.9.9.9\r\nPocetPriloh=0\r\n\r\n[Publication]", 1)
open(path, "wb").write(text)
PY
grep -q UpgKelmUpdt2299 "$index" || fail "the test could not plant its section"
cp "$index" "$dir/planted.copy"
publish UpgKelmUpdt2202
expect_code 1 "publication over a planted section"
expect_output "does not match its signature" "publication over a planted section"
cmp -s "$index" "$dir/planted.copy" || fail "the planted index was rewritten"
[ -e "$dir/www/UpgKelmUpdt2202.exe" ] && fail "a package was published over a planted section"

# An unsigned index is signed only with --first-signature; without --key a signed one is left alone.
printf '[UPGRADE]\r\nUpgKelmUpdt2201\r\n\r\n[UpgKelmUpdt2201]\r\nBuild=2.2.0.1\r\nPocetPriloh=0\r\n' >"$index"
rm -f "$index.sig"
publish UpgKelmUpdt2202
expect_code 1 "publication over an unsigned index"
expect_output "--first-signature" "publication over an unsigned index"
publish UpgKelmUpdt2202 --first-signature --expires-days 30
expect_code 0 "first signature"
grep -q $'^UpgKelmUpdt2201\r$' "$index" || fail "the first signature lost a package"
tool --installer "Z:$setup" --package UpgKelmUpdt2203 --out "Z:$dir/www" --program-label a --upgrade-label b \
  --version-label c --payload "ZorvoWebUpdate.exe=" --folder "Z:$dir/src" --index "Z:$index" --build 2.2.0.4
expect_code 1 "publication without --key into a signed index"

# Signed again unchanged: a higher number, a new expiry.
number2=$(sed -n 's/^Number=\([0-9]*\)\r$/\1/p' "$index")
before=$(date +%s)
tool --re-sign "Z:$index" --key "Z:$dir/release.key" --expires-days 7
expect_code 0 "re-sign"
number3=$(sed -n 's/^Number=\([0-9]*\)\r$/\1/p' "$index")
# The unsigned index in between carried no number, so the first signature may share the first one's second.
[ -n "$number1" ] && [ "$number2" -ge "$number1" ] && [ "$number3" -gt "$number2" ] ||
  fail "publication numbers $number1, $number2, $number3 do not grow"
expires=$(sed -n 's/^Expires=\(.*\)\r$/\1/p' "$index")
in_seven_days() { date -u -d "@$(( $1 + 7 * 86400 ))" +%Y-%m-%dT%H:%M; }
# The re-sign may cross a minute: its expiry lies between the two readings of the clock.
[ "${expires:0:16}" = "$(in_seven_days "$before")" ] || [ "${expires:0:16}" = "$(in_seven_days "$(date +%s)")" ] ||
  fail "expiry $expires is not in 7 days"

[ "$failures" = 0 ] || exit 1
echo "pkgtool signing: all checks passed"
