#!/usr/bin/env bash
# Recipe of zeros_1gib.7z: one regular-file entry "zeros.bin" of 1 GiB (1073741824) zero bytes,
# LZMA2, which packs into about 150 KB. It shows that unpacking streams a huge entry through
# bounded memory. Needs 7zz; the source is a sparse file, so no gigabyte is written to disk.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
truncate -s 1073741824 "$work/zeros.bin"
chmod 0644 "$work/zeros.bin"
touch -d '2024-01-01 00:00:00' "$work/zeros.bin"
rm -f zeros_1gib.7z
(cd "$work" && 7zz a -bso0 -bsp0 -mx=9 -mmt=1 "$OLDPWD/zeros_1gib.7z" zeros.bin)
ls -l zeros_1gib.7z
