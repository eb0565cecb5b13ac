#!/usr/bin/env bash
# Decode benchmark of the legacy methods: our engine against 7zz t on the same shrunk and imploded
# archives (about 48 MB of files from this machine, written by our own encoders); reduce has no peer
# here, so only our figure is printed. Then whole extractions to disk: zipcli extract against 7zz x,
# round-robin. Not a test: nothing here passes or fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZORVO_BENCH_BUILD:-$root/build/legacy-bench}"
work="${ZORVO_BENCH_WORK:-/tmp/zorvo-bench-legacy}"
mkdir -p "$work"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_unzip_decode bench_legacy_make zipcli -j2 >/dev/null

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

# Best wall-clock seconds of each name=command pair, round-robin over three rounds; {out} is emptied
# (untimed) before every run.
extract_times() {
  python3 - "$work/out" "$@" <<'PY'
import shutil, subprocess, sys, time
out, pairs = sys.argv[1], [a.split("=", 1) for a in sys.argv[2:]]
best = {}
for _ in range(3):
    for name, command in pairs:
        shutil.rmtree(out, ignore_errors=True)
        t = time.perf_counter()
        subprocess.run(command.replace("{out}", out), shell=True, check=True, stdout=subprocess.DEVNULL)
        d = time.perf_counter() - t
        best[name] = min(d, best.get(name, d))
shutil.rmtree(out, ignore_errors=True)
print(" ".join("%.3f" % best[name] for name, _ in pairs))
PY
}
echo
echo "extraction to disk: seconds (best of 3, round-robin); ratio = 7zz time / ours"
printf '%-10s %12s %12s %14s\n' "method" "ours s" "7zz x s" "ours / 7zz"
for m in shrink implode; do
  zip="$work/$m.zip"
  read -r ours sevenz < <(extract_times "ours=$build/tools/zipcli/zipcli extract '$zip' {out}" \
    "7zz=7zz x -y -o{out} '$zip'")
  printf '%-10s %12s %12s %14s\n' "$m" "$ours" "$sevenz" "$(ratio "$sevenz" "$ours")"
done
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (wall clock, best of 3)"
