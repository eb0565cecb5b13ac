#!/usr/bin/env bash
# Download benchmark: a 1 GiB package file from nginx on loopback, fetched by the client's transfer path
# (FetchFile into a package folder: streamed into a part file, renamed when complete) and by curl -o in
# the same run, each writing the file to disk. Prints both rates, the ratio ours / curl and the client's
# peak memory. Not a test: nothing here passes or fails.
# Environment: ZORVO_BENCH_MIB (file size, default 1024), ZORVO_BENCH_BUILD, ZORVO_BENCH_WORK.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZORVO_BENCH_BUILD:-$root/build/bench-native}"
dir="${ZORVO_BENCH_WORK:-/tmp/zorvo-bench-download}"
mib="${ZORVO_BENCH_MIB:-1024}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_fetch_file -j2 >/dev/null

out="$dir-out"
trap 'bash "$root/tests/unit/net/servers.sh" stop "$dir"; rm -rf "$out"' EXIT
bash "$root/tests/unit/net/servers.sh" start "$dir" >/dev/null
. "$dir/servers.txt"
head -c $((mib * 1024 * 1024)) /dev/urandom > "$www/bench.bin"
rootUrl="http://127.0.0.1:$web_port/"
total=$(stat -c %s "$www/bench.bin")
mkdir -p "$out/Prg"

# Best of four rounds, each writing its copy to the same disk and deleting it afterwards. Who goes first
# alternates, so that the write-back of one copy and a slow spell of the machine hit both alike.
ours=0 curl=0 peak=0 growth=0
run_ours() {
  read -r rate kib grown < <("$build/bench/download/bench_fetch_file" "$rootUrl" bench.bin "$out/")
  cmp -s "$out/bench.bin" "$www/bench.bin" || { echo "ours: the copy differs" >&2; exit 1; }
  rm -f "$out/bench.bin"
  ours=$(python3 -c "print(max($ours, $rate))")
  peak=$(python3 -c "print(max($peak, $kib))")
  growth=$(python3 -c "print(max($growth, $grown))")
}
run_curl() {
  seconds=$(curl -sS -o "$out/curl.bin" -w '%{time_total}' "${rootUrl}bench.bin")
  rm -f "$out/curl.bin"
  curl=$(python3 -c "print(max($curl, $total / 1e6 / $seconds))")
}
for round in 1 2 3 4; do
  if [ $((round % 2)) = 1 ]; then run_ours; run_curl; else run_curl; run_ours; fi
done
printf '%-52s %10s\n' "$mib MiB over HTTP from nginx on loopback, to disk" "MB/s"
printf '%-52s %10.1f\n' "ours (FetchFile into a package folder)" "$ours"
printf '%-52s %10.1f\n' "curl -o" "$curl"
printf '%-52s %10s\n' "ratio ours / curl" "$(python3 -c "print('%.2f' % ($ours / $curl))")"
printf '%-52s %10s\n' "ours: peak resident memory of the process (MiB)" "$(python3 -c "print('%.1f' % ($peak / 1024))")"
printf '%-52s %10s\n' "ours: growth of the peak during the transfer (MiB)" "$(python3 -c "print('%.1f' % ($growth / 1024))")"
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (best of 4 rounds)"
