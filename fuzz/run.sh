#!/usr/bin/env bash
# Builds the fuzz tree (clang, libFuzzer, ASan+UBSan) and runs every target under fuzz/*/ for the given
# number of seconds each (default 20: seven targets keep the stage near three minutes). A crash, leak,
# timeout or out-of-memory fails the script.
set -euo pipefail
seconds="${1:-20}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORVO_FUZZ_BUILD:-$root/build/fuzz}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVO_SANITIZE=ON -DZORVO_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null

status=0
for dir in "$root"/fuzz/*/; do
  [ -f "$dir/CMakeLists.txt" ] || continue
  name="$(basename "$dir")"
  target="fuzz_$name"
  cmake --build "$build" --target "$target" -j2 >/dev/null
  work="$build/fuzz-work/$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  seeds=()
  [ -d "$dir/corpus" ] && seeds=("$dir/corpus")
  echo "== $target: ${seconds}s"
  if ! (cd "$work" && "$build/fuzz/$name/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus" "${seeds[@]}" \
        >"$work/log.txt" 2>&1); then
    echo "!! $target failed; see $work/log.txt and $work/artifacts/"
    tail -30 "$work/log.txt"
    status=1
  else
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$work/log.txt" || true
  fi
done
exit $status
