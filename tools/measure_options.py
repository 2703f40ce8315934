#!/usr/bin/env python3
"""Measures what the link's audio options give, for the README's tables.

A 440 Hz sine at -24 dBFS, one second at 22050 Hz (sox writes it), is linked
as it is and with --normalize, --dither and both: the distinct 8-bit codes
and the SNR against the exact sine (scaled as --normalize scales it). Then
the same sine with a quarter second of digital silence on either side,
linked with --trim, and with --trim --dither: the bytes each keeps.

    tools/measure_options.py build/korvex
"""
import math
import os
import struct
import subprocess
import sys
import tempfile

korvex = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/korvex")
HEADER = 2336


def link(folder, name, options):
    with open(os.path.join(folder, "S.LFI"), "w") as f:
        f.write(f"#OUT\n#{name}\n")
    subprocess.run([korvex, "L", "S", *options], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(folder, "OUT.PZI"), "rb") as f:
        bank = f.read()
    size = struct.unpack_from("<I", bank, 36)[0]
    return bank[HEADER:HEADER + size]


with tempfile.TemporaryDirectory() as folder:
    subprocess.run(["sox", "-n", "-r", "22050", "-b", "16", "Q.WAV", "synth", "1", "sine", "440", "vol", "-24dB"],
                   cwd=folder, check=True)
    subprocess.run(["sox", "-n", "-r", "22050", "-b", "16", "Z.WAV", "trim", "0", "0.25"], cwd=folder, check=True)
    subprocess.run(["sox", "Z.WAV", "Q.WAV", "Z.WAV", "QS.WAV"], cwd=folder, check=True)
    raw = subprocess.run(["sox", "Q.WAV", "-t", "f64", "-"], cwd=folder, check=True, capture_output=True).stdout
    exact = struct.unpack(f"<{len(raw) // 8}d", raw)
    peak = max(abs(v) for v in exact)
    print("| | distinct 8-bit codes | SNR |")
    print("|---|---:|---:|")
    for label, options in (("as it is", []), ("`--normalize`", ["--normalize"]), ("`--dither`", ["--dither"]),
                           ("`--normalize --dither`", ["--normalize", "--dither"])):
        pcm = link(folder, "Q.WAV", options)
        gain = 1 / peak if "--normalize" in options else 1
        signal = sum((v * gain) ** 2 for v in exact)
        noise = sum(((b - 128) / 128 - v * gain) ** 2 for b, v in zip(pcm, exact))
        print(f"| {label} | {len(set(pcm))} | {10 * math.log10(signal / noise):.1f} dB |")
    print()
    print("| with a quarter second of silence on either side | bytes kept |")
    print("|---|---:|")
    for label, options in (("as it is", []), ("`--trim`", ["--trim"]), ("`--trim --dither`", ["--trim", "--dither"])):
        print(f"| {label} | {len(link(folder, 'QS.WAV', options)):,} |")
