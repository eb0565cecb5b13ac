#!/usr/bin/env python3
"""Checks what a built Windows program says about itself: the architecture its embedded manifest names
(every processorArchitecture in it) and, when asked, the large-address-aware flag.

    pe_facts.py --arch x86 [--large-address-aware] PROGRAM.exe...

Prints one line per program; exits 1 when a program does not match."""
import argparse
import re
import struct
import sys

RT_MANIFEST = 24
LARGE_ADDRESS_AWARE = 0x0020


class PeError(Exception):
    pass


def read_pe(data):
    if data[:2] != b"MZ":
        raise PeError("not a Windows program")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise PeError("no PE header")
    _, sections, _, _, _, optional_size, characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -1)
    if directories < optional:
        raise PeError("unknown optional header")
    resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = optional + optional_size
    section_list = [struct.unpack_from("<IIII", data, table + 40 * i + 8) for i in range(sections)]
    return characteristics, resource_rva, section_list


def offset_of(rva, sections):
    for virtual_size, address, raw_size, raw_pointer in sections:
        if address <= rva < address + max(virtual_size, raw_size):
            return raw_pointer + rva - address
    raise PeError("address 0x%x outside every section" % rva)


def manifest(data):
    _, resource_rva, sections = read_pe(data)
    if not resource_rva:
        raise PeError("no resources")
    root = offset_of(resource_rva, sections)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, root + directory + 12)
        for i in range(named + numbered):
            ident, target = struct.unpack_from("<II", data, root + directory + 16 + 8 * i)
            yield ident, target

    for ident, target in entries(0):
        if ident != RT_MANIFEST or not target & 0x80000000:
            continue
        for _, name_target in entries(target & 0x7FFFFFFF):
            language_dir = name_target & 0x7FFFFFFF
            for _, leaf in entries(language_dir):
                rva, size = struct.unpack_from("<II", data, root + leaf)
                start = offset_of(rva, sections)
                return data[start:start + size].decode("utf-8")
    raise PeError("no manifest")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", required=True)
    parser.add_argument("--large-address-aware", action="store_true")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    status = 0
    for program in args.programs:
        try:
            with open(program, "rb") as f:
                data = f.read()
            characteristics, _, _ = read_pe(data)
            architectures = re.findall(r'processorArchitecture="([^"]*)"', manifest(data))
            problems = []
            if not architectures or any(a != args.arch for a in architectures):
                problems.append("manifest names %s, not %s" % (", ".join(architectures) or "no architecture", args.arch))
            if args.large_address_aware and not characteristics & LARGE_ADDRESS_AWARE:
                problems.append("not large-address-aware")
        except (OSError, PeError, struct.error, UnicodeDecodeError) as e:
            problems = [str(e)]
        if problems:
            status = 1
            print("%s: %s" % (program, "; ".join(problems)))
        else:
            print("%s: manifest %s%s" % (program, args.arch, ", large-address-aware" if args.large_address_aware else ""))
    return status


if __name__ == "__main__":
    sys.exit(main())
