#!/bin/sh
# Makes a code-signing identity for development and tests: an anchor, an intermediate carrying the
# authority marker and a leaf carrying the application marker, the code-signing usage and the team
# identifier as subject OU. Writes into DIR: key.pem (the leaf's key), chain.pem (leaf, intermediate,
# anchor), anchor.pem and anchor-key.pem.
set -eu

usage() {
    cat >&2 <<USAGE
usage: $0 --out DIR --team TEAM [--anchor DIR] [--markers developer-id|development]
          [--critical-markers] [--critical-extension OID] [--no-code-signing-usage]
          [--first-ou OU]
  --anchor DIR               sign with the anchor of an identity made before instead of a new one
  --markers                  Developer ID markers (default) or the development ones
  --critical-markers         mark the marker extensions critical
  --critical-extension OID   add an unknown critical extension to the leaf
  --no-code-signing-usage    leave the code-signing extended key usage out of the leaf
  --first-ou OU              give the leaf a second subject OU, before the team's
USAGE
    exit 64
}

out= team= anchor_dir= markers=developer-id critical= extra_oid= code_signing=codeSigning first_ou=
while [ $# -gt 0 ]; do
    case "$1" in
        --out) out=$2; shift 2 ;;
        --team) team=$2; shift 2 ;;
        --anchor) anchor_dir=$2; shift 2 ;;
        --markers) markers=$2; shift 2 ;;
        --critical-markers) critical="critical,"; shift ;;
        --critical-extension) extra_oid=$2; shift 2 ;;
        --no-code-signing-usage) code_signing=emailProtection; shift ;;
        --first-ou) first_ou="/OU=$2"; shift 2 ;;
        *) usage ;;
    esac
done
[ -n "$out" ] && [ -n "$team" ] || usage
case "$team" in
    *[!A-Z0-9]*) echo "$0: the team identifier must be upper-case letters and digits" >&2; exit 64 ;;
esac
case "$markers" in
    developer-id) authority_oid=1.2.840.113635.100.6.2.6; leaf_oid=1.2.840.113635.100.6.1.13 ;;
    development) authority_oid=1.2.840.113635.100.6.2.1; leaf_oid=1.2.840.113635.100.6.1.12 ;;
    *) usage ;;
esac

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

newkey() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
serial() { echo "0x$(openssl rand -hex 12)"; }

cat > "$work/extensions.cnf" <<CNF
[anchor]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[intermediate]
basicConstraints = critical,CA:TRUE,pathlen:0
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
$authority_oid = ${critical}ASN1:NULL
[leaf]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,$code_signing
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
$leaf_oid = ${critical}ASN1:NULL
CNF
if [ -n "$extra_oid" ]; then
    echo "$extra_oid = critical,ASN1:NULL" >> "$work/extensions.cnf"
fi

if [ -n "$anchor_dir" ]; then
    cp "$anchor_dir/anchor.pem" "$work/anchor.pem"
    cp "$anchor_dir/anchor-key.pem" "$work/anchor-key.pem"
else
    newkey "$work/anchor-key.pem"
    openssl req -new -x509 -key "$work/anchor-key.pem" -subj "/CN=QV Development Root CA $(openssl rand -hex 4)/O=Quorvel Development" \
        -days 3650 -set_serial "$(serial)" -config "$work/extensions.cnf" -extensions anchor -out "$work/anchor.pem"
fi

issue() { # name subject issuer-cert issuer-key section
    newkey "$work/$1-key.pem"
    openssl req -new -key "$work/$1-key.pem" -subj "$2" -out "$work/$1.csr"
    openssl x509 -req -in "$work/$1.csr" -CA "$3" -CAkey "$4" -set_serial "$(serial)" -days 3650 \
        -extfile "$work/extensions.cnf" -extensions "$5" -out "$work/$1.pem" 2>/dev/null
}
issue intermediate "/CN=QV Development Signing Authority/O=Quorvel Development" "$work/anchor.pem" "$work/anchor-key.pem" intermediate
issue leaf "/CN=QV Development Application: Quorvel ($team)$first_ou/OU=$team/O=Quorvel Development" \
    "$work/intermediate.pem" "$work/intermediate-key.pem" leaf

cat "$work/leaf.pem" "$work/intermediate.pem" "$work/anchor.pem" > "$work/chain.pem"
cp "$work/leaf-key.pem" "$out/key.pem"
cp "$work/chain.pem" "$out/chain.pem"
cp "$work/anchor-key.pem" "$out/anchor-key.pem"
cp "$work/anchor.pem" "$out/anchor.pem"
