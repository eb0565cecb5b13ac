#!/usr/bin/env bash
# Benchmark of the legacy methods: our engine against 7zz x on the same shrunk, imploded and reduced
# archives (about 48 MB of files from this machine, one entry each, written by our own encoders). 7zz
# has no reduce, so that row has our figures only. Not a test: nothing here passes or fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZORVO_BENCH_BUILD:-$root/build/legacy-bench}"
work="${ZORVO_BENCH_WORK:-/tmp/zorvo-bench-legacy}"
mkdir -p "$work"
trap 'rm -rf "$work/x"' EXIT

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_unzip_decode bench_legacy_make zipcli -j2 >/dev/null

if [ ! -s "$work/total" ] || [ ! -s "$work/reduce.zip" ]; then
  echo "making the archives (cached in $work)..."
  "$build/bench/legacy/bench_legacy_make" "$work" > "$work/total"
fi
total=$(cat "$work/total")
ours_bin="$build/bench/inflate/bench_unzip_decode"
zipcli="$build/tools/zipcli/zipcli"

# Best of five rounds, round-robin over every command, so that a slow spell of this machine falls on
# every tool alike. "prints" commands report their own MB/s; the others are timed here on $total
# output bytes, with emptying the output folder outside the timing.
python3 - "$total" "$work" "$ours_bin" "$zipcli" <<'PY'
import os, subprocess, sys, time
total, work, ours, zipcli = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
x = os.path.join(work, "x")
commands = []
for m in ("shrink", "implode", "reduce"):
    z = os.path.join(work, m + ".zip")
    commands.append((m, "decode", "prints", [ours, "decode", z, "/dev/null"]))
    commands.append((m, "extract", "timed", [zipcli, "extract", z, x]))
    if m != "reduce":
        commands.append((m, "7zz", "timed", ["7zz", "x", z, "-o" + x, "-y"]))
best = {}
for _ in range(5):
    for m, what, kind, cmd in commands:
        subprocess.run(["rm", "-rf", x], check=True)
        t = time.perf_counter()
        out = subprocess.run(cmd, check=True, stdout=subprocess.PIPE, text=True).stdout
        rate = float(out) if kind == "prints" else total / 1e6 / (time.perf_counter() - t)
        best[m, what] = max(best.get((m, what), 0.0), rate)

print()
print("content: %d bytes, one entry per file" % total)
print("%-9s %11s %15s %15s %11s %16s" % ("method", "archive MB", "decode MB/s", "extract MB/s", "7zz x MB/s",
                                          "extract / 7zz x"))
for m in ("shrink", "implode", "reduce"):
    size = os.path.getsize(os.path.join(work, m + ".zip")) / 1e6
    sevenz = best.get((m, "7zz"))
    print("%-9s %11.1f %15.1f %15.1f %11s %16s" % (
        m, size, best[m, "decode"], best[m, "extract"], "%.1f" % sevenz if sevenz else "-",
        "%.2f" % (best[m, "extract"] / sevenz) if sevenz else "-"))
PY
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (wall clock, best of 5 round-robin rounds)"
