"""Builds the many-small-files archives: 1k, 10k and 50k files of 1 to 4 KB (text-like, deflated at
level 6), 100 files to a folder, with folder entries. Cached in the work folder."""
import os
import random
import sys
import zipfile

work = sys.argv[1]
WORDS = ("aktualizace ", "balík ", "soubor ", "verze ", "instalace ", "Zorvo ", "nastavení ", "0123456789 ")

for count in (1000, 10000, 50000):
    archive = os.path.join(work, "files%d.zip" % count)
    if os.path.exists(archive):
        continue
    rng = random.Random(count)
    partial = archive + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        for i in range(count):
            if i % 100 == 0:
                z.writestr("d%03d/" % (i // 100), b"")
            size = rng.randint(1024, 4096)
            text = "".join(rng.choice(WORDS) for _ in range(size // 6 + 1)).encode("utf-8")[:size]
            z.writestr("d%03d/f%05d.txt" % (i // 100, i), text)
    os.replace(partial, archive)
