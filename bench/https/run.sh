#!/usr/bin/env bash
# HTTPS download benchmark: a 256 MiB file from nginx over TLS on loopback, fetched by our HTTP client
# (OpenSSL backend) and by curl in the same run. Prints both figures and the ratio ours / curl.
# Not a test: nothing here passes or fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZORVO_BENCH_BUILD:-$root/build/bench-native}"
dir="${ZORVO_BENCH_WORK:-/tmp/zorvo-bench-https}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_https_get -j2 >/dev/null

trap 'bash "$root/tests/unit/net/tls_servers.sh" stop "$dir"' EXIT
bash "$root/tests/unit/net/tls_servers.sh" start "$dir" >/dev/null
. "$dir/servers.txt"
head -c $((256 * 1024 * 1024)) /dev/urandom > "$www/bench.bin"
url="https://localhost:$good_port/bench.bin"
total=$(stat -c %s "$www/bench.bin")

# Best of five rounds, ours and curl taking turns, so that a slow spell of the machine hits both.
ours=0 curl=0
for _ in 1 2 3 4 5; do
  rate=$("$build/bench/https/bench_https_get" "$url" "$ca_pem")
  ours=$(python3 -c "print(max($ours, $rate))")
  seconds=$(curl -sS --cacert "$ca_pem" -o /dev/null -w '%{time_total}' "$url")
  curl=$(python3 -c "print(max($curl, $total / 1e6 / $seconds))")
done
printf '%-44s %10s\n' "256 MiB over HTTPS from nginx on loopback" "MB/s"
printf '%-44s %10.1f\n' "ours (HttpClient, OpenSSL)" "$ours"
printf '%-44s %10.1f\n' "curl" "$curl"
printf '%-44s %10s\n' "ratio ours / curl" "$(python3 -c "print('%.2f' % ($ours / $curl))")"
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (best of 5 rounds)"
