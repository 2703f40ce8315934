#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses (tests/fuzz/corpus/): small
valid files of each kind the tool reads, built by hand."""
import pathlib
import struct

root = pathlib.Path(__file__).resolve().parent.parent / "tests/fuzz/corpus"
NL = 0xFFFFFFFF


def pzi(slots, data=b"", magic=b"PZI1"):
    h = bytearray(2336)
    h[0:4] = magic
    for n, (top, size, ls, le, rate) in slots.items():
        struct.pack_into("<IIIIH", h, 32 + 18 * n, top, size, ls, le, rate)
    return bytes(h) + data


def p86(slots, data=b""):
    h = bytearray(1552)
    h[0:10] = b"PCM86 DATA"
    h[10] = 0x0A
    h[12] = 2
    total = 1552 + sum(size for _, size in slots.values())
    h[13:16] = total.to_bytes(3, "little")
    for n, (start, size) in slots.items():
        h[16 + 6 * n:19 + 6 * n] = start.to_bytes(3, "little")
        h[19 + 6 * n:22 + 6 * n] = size.to_bytes(3, "little")
    return bytes(h) + data


def fpv(data, top=0, loop_start=0, code=3, flag=0xFF):
    h = bytearray(b"\xff" * 256)
    h[0:4] = b"FSPP"
    struct.pack_into("<HHH", h, 4, top, len(data) & 0xFFFF, loop_start)
    h[10:15] = bytes([0, code, 0, 0, flag])
    h[16:48] = bytes([0x7F, 0x5F, 0, 0, 0, 0, 0, 0x55]) * 4
    return bytes(h) + data


pcm = bytes((i * 7) & 0xFF for i in range(48))
lfi = b"; bank\r\n#DEMO\r\n#S.PC8\r\n#S.FPV,8270,$10,$20\r\n#IN.SMP,,1\r\n#X.PPI,65534,-2,-1\r\n"
lzi = (b"DEMO\r\n0=\t/PN /R16540 /L$10 $1F\tS.PC8\r\n$7F=\t/r8270 /pp S.FPV\r\n"
       b"5= -R16000 -l$1 $2 -pn S.PC8\r\n6=S.PC8 /PN\r\n; remark\r\n12= S.FPV\r\n")
seeds = {
    "lists": {"lfi": lfi, "lzi": lzi, "long": b"#" + b"a" * 90 + b",1,2\n1= B" + b" " * 80 + b"2=/PN X\n"},
    "headers": {
        "pzi": pzi({0: (0, 16, NL, NL, 16540), 3: (16, 8, 1, 7, 4130), 9: (24, 0, 0, 0, 44100)}),
        "p86": p86({0: (1552, 16), 2: (1568, 8), 130: (1576, 4)}),
        "fpv": fpv(pcm, 16, 4, 2, 0xFF),
        "raw": pcm,
    },
    "commands": {
        "bank": pzi({0: (0, 16, NL, NL, 16540), 2: (16, 20, 4, 12, 8270), 5: (40, 8, NL, NL, 4130)}, pcm),
        "p86": p86({0: (1552, 16), 1: (1568, 32)}, pcm),
        "lfi": lfi,
        "lzi": lzi,
        "fpv": fpv(pcm, 0, 4, 5, 0x01),
    },
}
for target, files in seeds.items():
    (root / target).mkdir(parents=True, exist_ok=True)
    for name, data in files.items():
        (root / target / name).write_bytes(data)
print("seeds written")
