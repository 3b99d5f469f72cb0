#!/usr/bin/env bash
# Recipe of the seed corpora in fuzz/corpus/ (re-run to regenerate them; needs python3, 7zz,
# openssl).
# Seeds are small, valid examples of each input; the fuzzer mutates them.
set -euo pipefail
cd "$(dirname "$0")"

# --- settings files
d=corpus/ini; rm -rf "$d"; mkdir -p "$d"
printf '[vorbek]\r\nversion_url=http://127.0.0.1:8080/version.xml\r\npackage_url_format=http://127.0.0.1:8080/%%d/vesk_%%d.7z\r\n' >"$d/plain"
printf '; comment\n[other]\napp_path=X\n[VORBEK]\n  app_path = "D:\\\\Games\\\\" \nA=1\na=2\n' >"$d/case_quotes"
printf '\xef\xbb\xbf[vorbek]\napp_path=C:\\\xe6\xb8\xb8\xe6\x88\x8f\\\n' >"$d/utf8_bom"
python3 - "$d/utf16_bom" <<'PY'
import sys
open(sys.argv[1], "wb").write(b"\xff\xfe" + "[vorbek]\r\nversion_url=http://h/v.xml\r\n".encode("utf-16-le"))
PY
python3 - "$d/long_value" <<'PY'
import sys
open(sys.argv[1], "wb").write(b"[vorbek]\nversion_url=" + b"x" * 300 + b"\n")
PY
printf '[vorbek]\napp_path=D:\\\xd3\xce\xcf\xb7\\\n' >"$d/gbk"

# --- package address formats: 4 bytes of version code, then the format
d=corpus/package_url; rm -rf "$d"; mkdir -p "$d"
seed() { python3 -c 'import sys,struct; sys.stdout.buffer.write(struct.pack("<i", int(sys.argv[1])) + sys.argv[2].encode())' "$1" "$2" >"$d/$3"; }
seed 37 'http://127.0.0.1/%d/vesk_%d.7z' two
seed 7 'http://127.0.0.1/full_%05u.7z?x=100%%' width_percent
seed -1 'http://127.0.0.1/%+i' signed
seed 1 'http://127.0.0.1/%s' string_conversion
seed 1 'http://127.0.0.1/%d%d%d' three
seed 1 'http://127.0.0.1/%n' store_conversion

# --- version manifests
d=corpus/manifest; rm -rf "$d"; mkdir -p "$d"
cat >"$d/full" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<!-- server copy -->
<update><package><bundleVersionCode>8</bundleVersionCode><testVersionCode>9</testVersionCode><testStopVersionCode>3</testStopVersionCode><incVersionCode>8</incVersionCode><buldleTok>0123456789abcdef0123456789abcdef</buldleTok><buldleCheck>true</buldleCheck></package></update>
XML
printf '<update><package><bundleVersionCode>-1</bundleVersionCode></package></update>' >"$d/minus_one"
printf '<update><package><bundleVersionCode>7abc</bundleVersionCode><testVersionCode><x>1</x></testVersionCode></package></update>' >"$d/nested_text"
printf '<update/>' >"$d/no_package"
printf '<?xml version="1.0" encoding="GBK"?><update><package><bundleVersionCode> 12</bundleVersionCode><buldleTok>\xd3\xce</buldleTok></package></update>' >"$d/gbk_decl"

# --- login addresses (one per file, named by the first 8 hex digits of their MD5)
d=corpus/login; rm -rf "$d"; mkdir -p "$d"
for s in 'http://www.zorvane.com/games/plimo/login?userid=42&token=a%2Bb=c+d' \
         'http://www.zorvane.com/plimo/login' \
         'http://evil.example/plimo/login?userid=1&k=2' \
         'https://www.zorvane.com:443/x/plimo/login?userid=%E4%BD%A0&&k=v' \
         'http://www.zorvane.com/plimo/login?userid=a,Key=b&k=%zz%4'; do
  printf '%s' "$s" >"$d/$(printf '%s' "$s" | md5sum | cut -c1-8)"
done

# --- package archives (7z), built from a small tree with fixed times
d=corpus/extract; rm -rf "$d"; mkdir -p "$d"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/t/vorbek_Data/Managed"
printf '<update><package><bundleVersionCode>8</bundleVersionCode></package></update>' >"$work/t/version.xml"
printf 'dll bytes' >"$work/t/vorbek_Data/Managed/a.dll"
printf 'game' >"$work/t/vorbek.exe"
find "$work/t" -exec touch -d '2024-01-01 00:00:00' {} +
(cd "$work/t" && 7zz a -bso0 -bsp0 -mx=9 "$work/lzma.7z" . )
(cd "$work/t" && 7zz a -bso0 -bsp0 -m0=Copy "$work/copy.7z" . )
(cd "$work/t" && 7zz a -bso0 -bsp0 -ms=off -mx=1 "$work/nonsolid.7z" . )
(cd "$work/t" && 7zz a -bso0 -bsp0 -m0=PPMd "$work/ppmd.7z" version.xml )
mkdir "$work/e" && (cd "$work/e" && 7zz a -bso0 -bsp0 "$work/empty.7z" . )
cp "$work"/*.7z "$d/"

# --- signed manifest pairs: 2 bytes of manifest length (little endian), the manifest, the
# signature file. Signed with the fuzz target's fixed key (its seed is in signed_manifest_fuzz.cpp).
d=corpus/signed_manifest; rm -rf "$d"; mkdir -p "$d"
python3 - "$work/fuzzkey.der" <<'PY'
import sys
# PKCS #8 wrapping of a raw Ed25519 private key seed.
open(sys.argv[1], "wb").write(bytes.fromhex("302e020100300506032b657004220420") + b"vorbek fuzz key, not a secret!!!")
PY
openssl pkey -inform DER -in "$work/fuzzkey.der" -out "$work/fuzzkey.pem"
pair() {  # NAME MANIFEST-FILE SIGNATURE-FILE
  python3 - "$2" "$3" "$d/$1" <<'PY'
import sys, struct
m = open(sys.argv[1], "rb").read()
s = open(sys.argv[2], "rb").read()
open(sys.argv[3], "wb").write(struct.pack("<H", len(m)) + m + s)
PY
}
sign() { openssl pkeyutl -sign -inkey "$work/fuzzkey.pem" -rawin -in "$1" | base64 -w0; echo; }
cat >"$work/m_good" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<update>
  <package>
    <bundleVersionCode>2</bundleVersionCode>
    <incVersionCode>2</incVersionCode>
    <fullPackageSize>3146112</fullPackageSize>
    <fullPackageSha256>9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08</fullPackageSha256>
    <incPackageSize>14213</incPackageSize>
    <incPackageSha256>60303ae22b998861bce3b28f33eec1be758a213c86c93c076dbe9f558c11c752</incPackageSha256>
    <signedAt>1767225000</signedAt>
    <expiresAt>1769817600</expiresAt>
  </package>
</update>
XML
sign "$work/m_good" >"$work/s_good"
pair signed "$work/m_good" "$work/s_good"
sed 's/<bundleVersionCode>2/<bundleVersionCode>3/' "$work/m_good" >"$work/m_changed"
pair changed "$work/m_changed" "$work/s_good"
sed '/signedAt/d' "$work/m_good" >"$work/m_undated"
sign "$work/m_undated" >"$work/s_undated"
pair undated "$work/m_undated" "$work/s_undated"
sed 's/1769817600/1767225599/' "$work/m_good" >"$work/m_expired"
sign "$work/m_expired" >"$work/s_expired"
pair expired "$work/m_expired" "$work/s_expired"
printf '<html>404 Not Found</html>' >"$work/s_page"
pair error_page "$work/m_good" "$work/s_page"
head -c 44 "$work/s_good" >"$work/s_cut"
pair cut "$work/m_good" "$work/s_cut"
