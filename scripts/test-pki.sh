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

# pki_make_cert <folder> <name> <ca name> <subjectAltName value> <start> <end> (YYYYMMDDHHMMSSZ): a
# server certificate <name>.pem with its key <name>.key.
pki_make_cert() {
  local pki=$1 name=$2 ca=$3 names=$4 start=$5 end=$6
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
x509_extensions = server
[any]
commonName = supplied
[server]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = $names
CNF
  openssl req -newkey rsa:2048 -nodes -keyout "$pki/$name.key" -out "$pki/$name.csr" -subj "/CN=$name" \
    2>>"$pki/log" &&
    openssl ca -batch -config "$pki/$name.cnf" -cert "$pki/$ca.pem" -keyfile "$pki/$ca.key" -in "$pki/$name.csr" \
      -out "$pki/$name.pem" -startdate "$start" -enddate "$end" -notext >/dev/null 2>>"$pki/log" &&
    chmod -R a+rX "$pki"
}

# pki_make_signer <folder> <name> <ca name> <common name>: a code-signing certificate <name>.pem with its
# key <name>.key, valid from yesterday for ten years, whose subject Windows shows as <common name>.
pki_make_signer() {
  local pki=$1 name=$2 ca=$3 subject=$4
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
x509_extensions = signer
unique_subject = no
[any]
commonName = supplied
[signer]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
CNF
  openssl req -newkey rsa:2048 -nodes -keyout "$pki/$name.key" -out "$pki/$name.csr" -subj "/CN=$subject" \
    2>>"$pki/log" &&
    openssl ca -batch -config "$pki/$name.cnf" -cert "$pki/$ca.pem" -keyfile "$pki/$ca.key" -in "$pki/$name.csr" \
      -out "$pki/$name.pem" -startdate "$(date -u -d yesterday +%Y%m%d%H%M%SZ)" -days 3650 -notext \
      -utf8 >/dev/null 2>>"$pki/log" &&
    chmod -R a+rX "$pki"
}
