"""The same walk with Python's configparser: parse the index, sort [UPGRADE] without regard to case, walk
it from the end, compare each Build with the installed one and look up each package's status file.
Prints the best time of five runs in milliseconds and the number of packages listed."""
import configparser
import os
import sys
import time


def normalize(version):
    parts = (version.split(".") + ["0"] * 4)[:4]
    return ".".join(p.zfill(5) for p in parts)


def walk(path, upgrade):
    parser = configparser.ConfigParser(allow_no_value=True, strict=False, interpolation=None)
    parser.optionxform = str
    with open(path, encoding="cp1250") as f:
        parser.read_file(f)
    listed = 0
    for name in sorted(parser["UPGRADE"].keys(), key=str.upper, reverse=True):
        build = parser.get(name, "Build", fallback="").strip()
        if not build:
            continue
        if normalize(build) < "00001.00000.00000.00000":
            break
        os.path.exists(os.path.join(upgrade, name, name.rstrip("0123456789") + "Status.ini"))
        listed += 1
    return listed


best, listed = 1e9, 0
for _ in range(5):
    started = time.perf_counter()
    listed = walk(sys.argv[1], sys.argv[2])
    best = min(best, (time.perf_counter() - started) * 1000)
print("%.1f %d" % (best, listed))
