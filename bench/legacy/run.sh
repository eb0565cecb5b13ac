#!/usr/bin/env bash
# Decode benchmark of the legacy methods: our engine against 7zz t on the same shrunk and imploded
# archives (about 48 MB of files from this machine, written by our own encoders); reduce has no peer
# here, so only our figure is printed. Not a test: nothing here passes or fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZORVO_BENCH_BUILD:-$root/build/legacy-bench}"
work="${ZORVO_BENCH_WORK:-/tmp/zorvo-bench-legacy}"
mkdir -p "$work"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_unzip_decode bench_legacy_make -j2 >/dev/null

if [ ! -s "$work/total" ] || [ ! -s "$work/reduce.zip" ]; then
  echo "making the archives (cached in $work)..."
  "$build/bench/legacy/bench_legacy_make" "$work" > "$work/total"
fi
total=$(cat "$work/total")
ours_bin="$build/bench/inflate/bench_unzip_decode"

# Best of three wall-clock runs of a command, as MB/s of $total output bytes.
rate() {
  python3 - "$total" "$1" <<'PY'
import subprocess, sys, time
total = int(sys.argv[1]); best = None
for _ in range(3):
    t = time.perf_counter()
    subprocess.run(sys.argv[2], shell=True, check=True, stdout=subprocess.DEVNULL)
    d = time.perf_counter() - t
    best = d if best is None or d < best else best
print("%.1f" % (total / 1e6 / best))
PY
}
ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }

echo
echo "content: $total bytes, one entry per file"
printf '%-10s %12s %12s %12s %14s\n' "method" "archive MB" "ours MB/s" "7zz t MB/s" "ours / 7zz"
for m in shrink implode reduce; do
  zip="$work/$m.zip"
  size=$(python3 -c "print('%.1f' % ($(stat -c %s "$zip") / 1e6))")
  ours=$("$ours_bin" decode "$zip" /dev/null)
  if [ "$m" = reduce ]; then
    printf '%-10s %12s %12s %12s %14s\n' "$m" "$size" "$ours" "-" "-"
  else
    sevenz=$(rate "7zz t '$zip'")
    printf '%-10s %12s %12s %12s %14s\n' "$m" "$size" "$ours" "$sevenz" "$(ratio "$ours" "$sevenz")"
  fi
done
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (wall clock, best of 3)"
