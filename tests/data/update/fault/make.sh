#!/usr/bin/env bash
# Recipe of the packages used by the fault-injection tests and the soak run (needs python3, 7zz).
#   pkg8.7z  version 8 of a small game: version.xml (bundleVersionCode 8), vorbek.exe,
#            vorbek_Data/data.bin (24 KiB of seeded pseudo-random bytes, so the archive stays
#            above the 10000-byte minimum), vorbek_Data/readme.txt
#   fill.7z  one file "vorbek_Data/big.bin" of 1 MiB of zeros (a few hundred bytes packed), for
#            filling a small disk
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/p/vorbek_Data" "$work/f/vorbek_Data"
printf '<?xml version="1.0" encoding="utf-8"?>\n<update><package><bundleVersionCode>8</bundleVersionCode></package></update>\n' >"$work/p/version.xml"
printf 'new game v8' >"$work/p/vorbek.exe"
printf 'readme of v8' >"$work/p/vorbek_Data/readme.txt"
python3 -c 'import random,sys; r=random.Random(8); sys.stdout.buffer.write(bytes(r.getrandbits(8) for _ in range(24576)))' >"$work/p/vorbek_Data/data.bin"
head -c 1048576 /dev/zero >"$work/f/vorbek_Data/big.bin"
find "$work" -exec touch -d '2024-01-01 00:00:00' {} +
rm -f pkg8.7z fill.7z
(cd "$work/p" && 7zz a -bso0 -bsp0 "$OLDPWD/pkg8.7z" version.xml vorbek.exe vorbek_Data)
(cd "$work/f" && 7zz a -bso0 -bsp0 "$OLDPWD/fill.7z" vorbek_Data)
ls -l pkg8.7z fill.7z
