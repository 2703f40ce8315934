#!/usr/bin/env python3
"""Regenerates src/platform/sjis_table.cpp from the characters of src/core/messages.h
and of the help texts in src/cli/.

Run it after adding a text with a character that the table lacks (the console
test names such characters). Needs python3 and the system's iconv with CP932.
"""
import pathlib
import subprocess

root = pathlib.Path(__file__).resolve().parent.parent
text = (root / "src/core/messages.h").read_text(encoding="utf-8")
for source in sorted((root / "src/cli").glob("*.cpp")):
    text += source.read_text(encoding="utf-8")
rows = []
for ch in sorted(set(c for c in text if ord(c) >= 0x80)):
    code = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"], input=ch.encode(),
                          capture_output=True, check=True).stdout
    rows.append(f"    {{0x{ord(ch):04X}, 0x{int.from_bytes(code, 'big'):04X}}},  // {ch}")

template = (root / "tools/sjis_table.cpp.in").read_text(encoding="utf-8")
out = template.replace("@COUNT@", str(len(rows))).replace("@ROWS@", "\n".join(rows))
(root / "src/platform/sjis_table.cpp").write_text(out, encoding="utf-8")
print(f"{len(rows)} characters")
