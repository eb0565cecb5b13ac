#!/usr/bin/env bash
# Index walk benchmark: server indexes of 5,000 to 40,000 packages, parsed and walked as the search does
# (ours) and by Python's configparser doing the same walk, in the same run. Prints both times, the ratio
# ours / Python and our time per package, which stays flat when the walk is linear. Not a test: nothing
# here passes or fails.
# Environment: ZORVO_BENCH_BUILD, ZORVO_BENCH_WORK.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZORVO_BENCH_BUILD:-$root/build/bench-native}"
dir="${ZORVO_BENCH_WORK:-/tmp/zorvo-bench-index-walk}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_walk_index -j2 >/dev/null

trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/Upgrade"
printf '%-10s %12s %12s %14s %16s\n' "packages" "ours (ms)" "Python (ms)" "ours / Python" "ours per package"
for n in 5000 10000 20000 40000; do
  python3 - "$n" "$dir/index.ini" <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w", newline="") as f:
    f.write("[UPGRADE]\r\n" + "".join("UpgKelmmzdy%06d\r\n" % i for i in range(n)))
    for i in range(n):
        f.write("\r\n[UpgKelmmzdy%06d]\r\nBuild=2.2.%d.%d\r\nPocetPriloh=1\r\nSize.exe=123456\r\n"
                "SHA256.exe=%064x\r\n" % (i, i // 1000, i % 1000, i))
PY
  read -r ours listed < <("$build/bench/index_walk/bench_walk_index" "$dir/index.ini" "$dir/Upgrade/")
  read -r python pylisted < <(python3 "$root/bench/index_walk/reference_walk.py" "$dir/index.ini" "$dir/Upgrade")
  [ "$listed" = "$n" ] && [ "$pylisted" = "$n" ] || { echo "listed $listed / $pylisted of $n" >&2; exit 1; }
  printf '%-10s %12.1f %12.1f %14s %13.2f us\n' "$n" "$ours" "$python" \
    "$(python3 -c "print('%.2f' % ($ours / $python))")" "$(python3 -c "print($ours * 1000 / $n)")"
done
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (best of 5 runs each)"
