#!/usr/bin/env bash
# Regenerates the package fixtures of this folder with 7-Zip itself (Debian package 7zip, `7zz`),
# so the tests also read archives made the way real packages are made.
#
#   solid-lzma2.7z    one solid LZMA2 block: version.xml and game files in two folder levels
#   bcj2.7z           an .exe and a .dll through 7-Zip's BCJ2 filter (with LZMA2 and LZMA)
#   empty-folders.7z  non-solid (one block per file), empty folders at two depths
#   attributes.7z     a read-only file and an executable one (7zz on Linux stores the mode)
#
# Each archive has a "<name>.expect" beside it, written from the source tree (not from the
# archive): one line per entry, "d <path>" for a folder, "f <md5> <octal mode> <path>" for a file.
# Contents are generated from fixed seeds, times are fixed and 7-Zip runs single-threaded, so a
# rerun gives the same contents; the archive bytes may still differ between 7-Zip versions.
set -euo pipefail
cd "$(dirname "$0")"
out=$PWD
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
umask 022

# Deterministic bytes: gen <file> <size> <seed> [x86]  ("x86" sprinkles E8/E9 call and jump
# opcodes with plausible offsets, so BCJ2 has calls to split out).
gen() {
  python3 - "$1" "$2" "$3" "${4:-}" <<'PY'
import random, sys
path, size, seed, kind = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
r = random.Random(seed)
words = [b"vorbek", b"Managed", b"mono", b"Assembly", b"UnityEngine", b"\x00\x00", b"\n"]
out = bytearray()
while len(out) < size:
    if kind == "x86" and r.random() < 0.2:
        out += bytes([r.choice([0xE8, 0xE9])]) + r.randrange(0, 1 << 20).to_bytes(4, "little")
    elif r.random() < 0.5:
        out += r.choice(words)
    else:
        out += bytes(r.randrange(256) for _ in range(r.randrange(1, 16)))
open(path, "wb").write(bytes(out[:size]))
PY
}

# expect <tree> <archive>: the manifest of a source tree.
expect() {
  (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while read -r p; do
    p=${p#./}
    if [ -d "$p" ]; then echo "d $p"; else echo "f $(md5sum < "$p" | cut -c1-32) $(stat -c %a "$p") $p"; fi
  done) > "$out/$2.expect"
}

# pack <tree> <archive> <7zz switches...>
pack() {
  local tree=$1 name=$2; shift 2
  find "$tree" -exec touch -h -d '2024-01-01 00:00:00 UTC' {} +
  rm -f "$out/$name"
  (cd "$tree" && 7zz a -bd -bso0 -mmt=1 -mtc=off -mta=off "$@" "$out/$name" ./*)
  expect "$tree" "$name"
}

t=$work/solid; mkdir -p "$t/vorbek_Data/Managed" "$t/vorbek_Data/Mono"
printf '<?xml version="1.0"?>\n<update><package><bundleVersionCode>7</bundleVersionCode></package></update>\n' > "$t/version.xml"
gen "$t/vorbek_Data/Managed/Assembly-CSharp.dll" 60000 1
gen "$t/vorbek_Data/Managed/UnityEngine.dll" 30000 2
gen "$t/vorbek_Data/Mono/mono.dll" 20000 3
gen "$t/readme.txt" 3000 4
pack "$t" solid-lzma2.7z -m0=LZMA2 -mx=5 -ms=on

t=$work/bcj2; mkdir -p "$t/vorbek_Data/Plugins"
gen "$t/vorbek.exe" 40000 5 x86
gen "$t/vorbek_Data/Plugins/brask_pc_helper.dll" 20000 6 x86
pack "$t" bcj2.7z -m0=BCJ2 -m1=LZMA2:d=1m -m2=LZMA:d=256k -m3=LZMA:d=256k -mb0s0:1 -mb0s1:2 -mb0s2:3 -ms=on

t=$work/folders; mkdir -p "$t/logs" "$t/vorbek_Data/StreamingAssets/cache" "$t/vorbek_Data/Managed"
gen "$t/vorbek_Data/Managed/UnityEngine.UI.dll" 12000 7
gen "$t/vorbek_Data/Managed/UnityEngine.Networking.dll" 9000 8
gen "$t/config.ini" 500 9
pack "$t" empty-folders.7z -m0=LZMA2 -ms=off

t=$work/attributes; mkdir -p "$t/bin"
gen "$t/bin/locked.dat" 5000 10
gen "$t/bin/run.sh" 2000 11
gen "$t/plain.txt" 1000 12
chmod 0444 "$t/bin/locked.dat"
chmod 0755 "$t/bin/run.sh"
pack "$t" attributes.7z -m0=LZMA2 -ms=on

for a in solid-lzma2 bcj2 empty-folders attributes; do
  echo "== $a.7z"
  7zz l -slt "$out/$a.7z" | grep -E '^(Method|Blocks|Solid) =' | sort -u
done
