#!/usr/bin/env python3
"""Writes the seed corpus of dxf_fuzz from the reader tests' sample drawings: each as ASCII with
LF and CR LF, and as binary with 1- and 2-byte group codes. Run from the repository root."""
import pathlib
import re
import struct

SOURCE = pathlib.Path("tests/dxf/dxf_sample_drawings.h")
OUT = pathlib.Path("fuzz/dxf/corpus")


def pairs(listing):
    for line in listing.splitlines():
        line = line.lstrip(" ")
        if not line:
            continue
        code, _, value = line.partition(" ")
        yield int(code), value


def kind(c):
    if 10 <= c <= 59 or 110 <= c <= 149 or 210 <= c <= 239 or 460 <= c <= 469 or 1010 <= c <= 1059:
        return "d"
    if 60 <= c <= 79 or 170 <= c <= 179 or 270 <= c <= 289 or 370 <= c <= 389 or 400 <= c <= 409 or 1060 <= c <= 1070:
        return "h"
    if 90 <= c <= 99 or 420 <= c <= 429 or 440 <= c <= 459 or c == 1071:
        return "i"
    return "s"


def ascii(listing, eol):
    return "".join(f"{code:3d}{eol}{value}{eol}" for code, value in pairs(listing)).encode("latin-1")


def binary(listing, width):
    out = bytearray(b"AutoCAD Binary DXF\r\n\x1a\x00")
    for code, value in pairs(listing):
        if width == 1:
            out += bytes([code]) if code < 255 else b"\xff" + struct.pack("<H", code)
        else:
            out += struct.pack("<H", code)
        k = kind(code)
        if k == "d":
            out += struct.pack("<d", float(value))
        elif k == "h":
            out += struct.pack("<h", int(value))
        elif k == "i":
            out += struct.pack("<i", int(value))
        else:
            out += value.encode("latin-1") + b"\x00"
    return bytes(out)


def main():
    text = SOURCE.read_text(encoding="utf-8")
    OUT.mkdir(parents=True, exist_ok=True)
    for name in ("kR2018", "kR12"):
        listing = re.search(r"constexpr std::string_view %s = R\"\((.*?)\)\";" % name, text, re.S).group(1)
        stem = name[1:].lower()
        (OUT / f"{stem}_lf.dxf").write_bytes(ascii(listing, "\n"))
        (OUT / f"{stem}_crlf.dxf").write_bytes(ascii(listing, "\r\n"))
        (OUT / f"{stem}_bin1.dxf").write_bytes(binary(listing, 1))
        (OUT / f"{stem}_bin2.dxf").write_bytes(binary(listing, 2))


if __name__ == "__main__":
    main()
