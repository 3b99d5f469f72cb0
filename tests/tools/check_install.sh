#!/usr/bin/env bash
# cmake --install of a build into a fresh prefix lays out a ready client folder.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
check() { if ! eval "$1"; then echo "install layout: FAILED: $2" >&2; status=1; fi; }
check '[ -x "$prefix/vesk_pc_lancher" ] && [ -x "$prefix/vorbekLoader" ]' "both programs side by side"
for p in bg test_bg process process_bg process_empty; do
  check '[ -s "$prefix/res/$p.png" ]' "res/$p.png"
done
check 'grep -q "^version_url=" "$prefix/setting.ini.template"' "setting.ini.template with the [vorbek] keys"
check 'grep -qx "Exec=\"$prefix/vesk_pc_lancher\"" "$prefix/vesk_pc_lancher.desktop"' \
  "desktop entry starting the installed launcher"
check '[ -x "$prefix/tools/vorbek-pack" ]' "the packing tool"
exit $status
