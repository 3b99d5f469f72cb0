#!/usr/bin/env bash
# Regenerates the archive-reader fixtures of this folder with 7-Zip (`7zz`, Debian package 7zip).
#
#   many-blocks.7z   non-solid with 7-Zip's BCJ2 filter: 48 small .dll files, each in its own
#                    block of four packed streams, which a reader visits out of order. File
#                    "f/NN.dll" (NN = 00..47) holds 40 times "entry NN ", a call opcode (E8) and
#                    the 32-bit little-endian number 16; the test rebuilds the bytes itself.
set -euo pipefail
cd "$(dirname "$0")"
out=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 022
mkdir -p "$work/f"
for i in $(seq 0 47); do
  n=$(printf '%02d' "$i")
  for _ in $(seq 1 40); do printf 'entry %s \xE8\x10\x00\x00\x00' "$n"; done >"$work/f/$n.dll"
done
find "$work" -exec touch -h -d '2024-01-01 00:00:00 UTC' {} +
rm -f "$out/many-blocks.7z"
(cd "$work" && 7zz a -bd -bso0 -mmt=1 -mtc=off -mta=off -ms=off -mf=BCJ2 -mx5 "$out/many-blocks.7z" f)
