#!/usr/bin/env bash
# Recipe of the manifest inputs in regressions/manifest/: the three inputs that crashed the
# XML loader before the reader bounded what it accepts (size and nesting depth checked first),
# and deep nestings whose end tags the XML loader never sees as end tags (inside a character
# reference that runs to the next ';', behind a UTF-8 lead byte).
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
# The end tag is text to the loader: "&#x</a>x1;" is one character reference.
open("deep_nesting_hidden_in_references", "wb").write(b"<a>&#x</a>x1;" * 40000 + b"</a>" * 40000)
# In a UTF-8 document the lead byte E3 takes the "</" after it as the rest of its character.
open("deep_nesting_hidden_behind_lead_bytes", "wb").write(
    b'<?xml version="1.0" encoding="UTF-8"?>' + b"<a>\xe3</a>" * 40000 + b"</a>" * 40000)
PY
