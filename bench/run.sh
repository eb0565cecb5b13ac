#!/usr/bin/env bash
# Every benchmark of the ZIP engine in one run: inflate against zlib streaming and libdeflate,
# extraction of large files and of 1k/10k/50k small files against bsdtar -xf and 7zz x, and peak
# memory (bench/inflate/run.sh, then bench/small_files/run.sh, each printing its own table), then one
# summary of ratios against the goals. Not a test: nothing here passes or fails.
#   ZORVO_BENCH_INFLATE_WORK, ZORVO_BENCH_SMALL_WORK   work folders (archives are cached there)
#   other ZORVO_BENCH_* variables pass to the two scripts (see their headers)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
inflate_work="${ZORVO_BENCH_INFLATE_WORK:-/tmp/zorvo-bench-inflate}"
small_work="${ZORVO_BENCH_SMALL_WORK:-/tmp/zorvo-bench-small-files}"

echo "== inflate and large files"
ZORVO_BENCH_WORK="$inflate_work" "$here/inflate/run.sh"
echo
echo "== many small files"
ZORVO_BENCH_WORK="$small_work" "$here/small_files/run.sh"

echo
echo "== summary: how many times faster ours is (peer's time / ours); goal where there is one"
python3 - "$inflate_work/figures.txt" "$small_work/figures.txt" <<'PY'
import sys
inflate = dict(line.strip().split("=", 1) for line in open(sys.argv[1]) if "=" in line)
f = {k: float(v) for k, v in inflate.items()}
rows = [
    ("inflate vs libdeflate, whole buffers", f["ours"] / f["libdeflate"], ">= 0.90"),
    ("inflate vs zlib, streaming", f["ours"] / f["zlib"], ""),
    ("large files vs bsdtar -xf", f["ours_xl"] / f["bsdtar_xl"], ">= 1.60"),
    ("large files vs 7zz x", f["ours_xl"] / f["sevenz_xl"], ""),
]
peak50k = None
for line in open(sys.argv[2]):
    n, ours, bsd, sz, peak = line.split()
    goal = ">= 1.50" if n in ("10000", "50000") else ""
    rows.append(("%s small files vs bsdtar -xf" % n, float(bsd) / float(ours), goal))
    rows.append(("%s small files vs 7zz x" % n, float(sz) / float(ours), ""))
    if n == "50000":
        peak50k = int(peak)
for what, ratio, goal in rows:
    print("%-40s %6.2f  %s" % (what, ratio, goal))
print("%-40s %6s KB  < 8192 KB" % ("peak memory, 50k entries", peak50k))
print("%-40s %6s KB" % ("peak memory, inflate archive", int(f["peak_kb"])))
PY
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
