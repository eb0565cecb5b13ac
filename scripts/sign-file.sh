#!/usr/bin/env bash
# Signs a Windows program in place with osslsigncode (Authenticode, SHA-256), the way a release engineer
# signs outside Windows; pkgtool's --sign-command and the build's ZORVO_SIGN_COMMAND run it.
#   sign-file.sh CERTIFICATE.pem KEY.pem PROGRAM.exe [DESCRIPTION]
# The description is the program name that the elevation prompt shows. No timestamp (osslsigncode -ts
# URL, a timestamp server): without one the signature stops verifying when the certificate expires.
set -euo pipefail
certificate=${1:?usage: sign-file.sh CERTIFICATE.pem KEY.pem PROGRAM.exe [DESCRIPTION]}
key=${2:?missing KEY.pem}
program=${3:?missing PROGRAM.exe}
description=${4:-}
signed="$program.signing"
trap 'rm -f "$signed"' EXIT
osslsigncode sign -certs "$certificate" -key "$key" -h sha256 ${description:+-n "$description"} \
  -in "$program" -out "$signed" >/dev/null
mv "$signed" "$program"
