"""Builds the benchmark archives, deflated (level 6): bench.zip with about 100 MB of files found on this
machine, a 64 MiB text file and a 64 MiB random file; large.zip with the two large files alone. Prints
the total uncompressed size of bench.zip."""
import os
import random
import sys
import zipfile

work = sys.argv[1]
archive = os.path.join(work, "bench.zip")
large = os.path.join(work, "large.zip")
size_file = os.path.join(work, "bench.size")
if os.path.exists(archive) and os.path.exists(size_file) and os.path.exists(large):
    print(open(size_file).read().strip())
    sys.exit(0)

MIB = 1 << 20
files, total = [], 0
for top in ("/usr/lib", "/usr/share"):
    for dirpath, dirnames, filenames in os.walk(top):
        dirnames.sort()
        for name in sorted(filenames):
            path = os.path.join(dirpath, name)
            try:
                if os.path.islink(path) or not os.path.isfile(path):
                    continue
                size = os.path.getsize(path)
                if size == 0 or size > 8 * MIB or not os.access(path, os.R_OK):
                    continue
            except OSError:
                continue
            files.append(path)
            total += size
            if total >= 100 * 1000 * 1000:
                break
        if total >= 100 * 1000 * 1000:
            break
    if total >= 100 * 1000 * 1000:
        break

rng = random.Random(1)
words = [bytes(rng.choice(b"abcdeeefghiijklmnoopqrsstuvwyz") for _ in range(rng.randint(1, 10))) for _ in range(5000)]
text = bytearray()
while len(text) < 64 * MIB:
    line = b" ".join(rng.choice(words) for _ in range(rng.randint(4, 14)))
    text += line.capitalize() + b".\r\n"
del text[64 * MIB:]

random_bytes = os.urandom(64 * MIB)
with zipfile.ZipFile(large + ".tmp", "w", compression=zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    z.writestr("text64.txt", bytes(text))
    z.writestr("random64.bin", random_bytes)
os.replace(large + ".tmp", large)

uncompressed = 0
with zipfile.ZipFile(archive + ".tmp", "w", compression=zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    for path in files:
        try:
            z.write(path, "sys" + path)
            uncompressed += os.path.getsize(path)
        except OSError:
            pass
    z.writestr("text64.txt", bytes(text))
    z.writestr("random64.bin", random_bytes)
    uncompressed += 128 * MIB
os.replace(archive + ".tmp", archive)
open(size_file, "w").write(str(uncompressed))
print(uncompressed)
