# shellcheck shell=bash
# Sourced by the scripts that serve HTTPS on loopback for the tests and the demo: a certificate
# authority of the tests' own and server certificates signed by it, made with OpenSSL in a folder.
# Complaints of openssl go to <folder>/log. The authority is also written as DER (<name>.der) for the
# Windows root store.

# pki_make_ca <folder> <name> <common name>
pki_make_ca() {
  local pki=$1 name=$2
  mkdir -p "$pki"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pki/$name.key" -out "$pki/$name.pem" -days 3650 \
    -subj "/CN=$3" -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    2>>"$pki/log" &&
    openssl x509 -in "$pki/$name.pem" -outform DER -out "$pki/$name.der" 2>>"$pki/log" &&
    chmod -R a+rX "$pki"
}

# pki_issue <folder> <name> <ca name> <common name> <extension lines> <openssl ca validity options...>: a
# certificate <name>.pem with its key <name>.key, issued by the authority with those extensions.
pki_issue() {
  local pki=$1 name=$2 ca=$3 subject=$4 extensions=$5
  shift 5
  mkdir -p "$pki/db-$name"
  : > "$pki/db-$name/index.txt"
  openssl rand -hex 8 > "$pki/db-$name/serial"
  cat > "$pki/$name.cnf" <<CNF
[ca]
default_ca = this
[this]
database = $pki/db-$name/index.txt
new_certs_dir = $pki/db-$name
serial = $pki/db-$name/serial
default_md = sha256
policy = any
copy_extensions = none
x509_extensions = issued
unique_subject = no
[any]
commonName = supplied
[issued]
$extensions
CNF
  openssl req -utf8 -newkey rsa:2048 -nodes -keyout "$pki/$name.key" -out "$pki/$name.csr" -subj "/CN=$subject" \
    2>>"$pki/log" &&
    openssl ca -batch -config "$pki/$name.cnf" -cert "$pki/$ca.pem" -keyfile "$pki/$ca.key" -in "$pki/$name.csr" \
      -out "$pki/$name.pem" "$@" -notext -utf8 >/dev/null 2>>"$pki/log" &&
    chmod -R a+rX "$pki"
}

# pki_make_cert <folder> <name> <ca name> <subjectAltName value> <start> <end> (YYYYMMDDHHMMSSZ): a
# server certificate <name>.pem with its key <name>.key.
pki_make_cert() {
  pki_issue "$1" "$2" "$3" "$2" "basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = $4" -startdate "$5" -enddate "$6"
}

# pki_make_signer <folder> <name> <ca name> <common name>: a code-signing certificate <name>.pem with its
# key <name>.key, valid from yesterday for ten years, whose subject Windows shows as <common name>.
pki_make_signer() {
  pki_issue "$1" "$2" "$3" "$4" "basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning" -startdate "$(date -u -d yesterday +%Y%m%d%H%M%SZ)" -days 3650
}
