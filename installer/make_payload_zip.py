#!/usr/bin/env python3
"""Writes the installer's embedded archive: a ZIP file with one deflated entry.

usage: make_payload_zip.py <input file> <entry name> <output zip>
The ZIP structure is written here; zlib gives the raw deflate stream (a build-time tool only, the
programs themselves carry no zlib).
"""
import os
import struct
import sys
import time
import zlib


def dos_time(seconds):
    t = time.localtime(seconds)
    date = ((max(t.tm_year, 1980) - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday
    clock = (t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2)
    return clock, date


def main():
    source, entry, output = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(source, "rb") as f:
        data = f.read()
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(data) + packer.flush()
    crc = zlib.crc32(data) & 0xFFFFFFFF
    clock, date = dos_time(os.path.getmtime(source))
    name = entry.encode("cp1250")
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, clock, date, crc, len(packed), len(data), len(name), 0)
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, clock, date, crc, len(packed), len(data),
                          len(name), 0, 0, 0, 0, 0x20, 0)
    directory = central + name
    offset = len(local) + len(name) + len(packed)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(directory), offset, 0)
    with open(output + ".tmp", "wb") as f:
        f.write(local + name + packed + directory + end)
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
