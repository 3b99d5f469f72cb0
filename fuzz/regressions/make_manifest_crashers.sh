#!/usr/bin/env bash
# Recipe of the manifest inputs in regressions/manifest/: the three inputs that crashed the
# XML loader before the reader bounded what it accepts (size and nesting depth checked first).
set -euo pipefail
cd "$(dirname "$0")/manifest"
python3 - <<'PY'
# 40,000 nested elements, 280,000 bytes: deep enough to exhaust the stack of a recursive parser.
open("deep_nesting_40000", "wb").write(b"<a>" * 40000 + b"</a>" * 40000)
# The bytes EF 00 inside an element (a cut-off UTF-8 lead byte followed by NUL).
open("ef00_in_element", "wb").write(
    b"<update><package><bundleVersionCode>5\xef\x00</bundleVersionCode></package></update>")
# A NUL inside the XML declaration.
open("nul_in_declaration", "wb").write(
    b'<?xml version="1.0\x00" encoding="utf-8"?><update><package>'
    b"<bundleVersionCode>5</bundleVersionCode></package></update>")
PY
