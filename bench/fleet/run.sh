#!/usr/bin/env bash
# Fleet simulation: 200 unattended clients started in the same second against nginx on loopback with a
# request limit (limit_req: 15 requests a second with a burst of 10; the index answers 503 over it, the
# package files 429; at most 8 package downloads at once, 429 past that). Three runs side by side:
# everyone at once asking once (a stampede), everyone at once with the client's bounded retries
# (Retry-After or jittered doubling waits), and /SPREAD=1 with the retries, as a logon script would
# start them. For each: clients that ended with all their files, failures, requests, busy answers
# waited out, the time until the last client ended, and from nginx's own log the peak of requests that
# arrived in one second and of those it served in one second. Not a test: nothing passes or fails.
# The clients run natively in one process (bench_fleet, the client's own transfer code, one thread per
# client): 200 Windows processes under Wine are too heavy for a small machine.
# Environment: ZORVO_FLEET_CLIENTS (default 200), ZORVO_BENCH_BUILD, ZORVO_BENCH_WORK.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${ZORVO_BENCH_BUILD:-$repo/build/bench-native}"
dir="${ZORVO_BENCH_WORK:-/tmp/zorvo-bench-fleet}"
clients="${ZORVO_FLEET_CLIENTS:-200}"
rate=15 burst=10 downloads=8
. "$repo/scripts/loopback.sh"

# A tree of one's own (ZORVO_BENCH_BUILD) is built as it is configured.
[ -f "$build/CMakeCache.txt" ] || cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_fleet -j2 >/dev/null

trap 'loopback_stop "$dir"' EXIT
loopback_begin "$dir" fleet nginx python3  # sets root: the served tree and nginx's files
www=$root/www
mkdir -p "$www/ftp/upgrade"
printf '[UPGRADE]\r\nPocet=1\r\n' > "$www/ftp/upgrade/UpgKelmWage.ini"
files=()
for name in Mzdy2501.exe Mzdy2501.001; do
  head -c 262144 /dev/urandom > "$www/ftp/upgrade/$name"
  files+=("$name:262144")
done
chmod -R a+rX "$www"
port=$(loopback_free_port)
cat > "$root/nginx.conf" <<CONF
pid $dir/nginx.pid;
error_log $root/logs/error.log;
worker_processes 1;
worker_rlimit_nofile 2048;
events { worker_connections 1024; }
http {
  log_format fleet '\$msec \$status';
  access_log $root/logs/access.log fleet;
  client_body_temp_path $root/logs;
  default_type application/octet-stream;
  limit_req_zone \$server_name zone=fleet:1m rate=${rate}r/s;
  limit_conn_zone \$server_name zone=downloads:1m;
  server {
    listen 127.0.0.1:$port backlog=1024;
    server_name fleet;  # the key of the limits: every client counts against the same
    root $www;
    limit_req zone=fleet burst=$burst nodelay;
    limit_req_status 503;
    location /ftp/upgrade/Mzdy {
      limit_req zone=fleet burst=$burst nodelay;
      limit_req_status 429;
      limit_conn downloads $downloads;
      limit_conn_status 429;
    }
  }
}
CONF
nginx -p "$root" -c "$root/nginx.conf" 2>"$root/logs/start.log" || { cat "$root/logs/start.log" >&2; exit 1; }
loopback_wait_open "$port" || { echo "nginx does not answer" >&2; exit 1; }

# Peaks per second from the access log: all requests that arrived, and those served (200).
peaks() {
  python3 - "$1" <<'PY'
import collections, sys
arrived, served = collections.Counter(), collections.Counter()
for line in open(sys.argv[1]):
    when, status = line.split()
    second = int(float(when))
    arrived[second] += 1
    if status == "200":
        served[second] += 1
print(max(arrived.values(), default=0), max(served.values(), default=0))
PY
}

printf '%s clients against nginx limited to %s requests/s (burst %s), %s downloads at once\n' \
  "$clients" "$rate" "$burst" "$downloads"
printf '%-34s %7s %7s %9s %8s %9s %12s %11s\n' "run" "whole" "failed" "requests" "retries" "seconds" \
  "peak in/s" "peak ok/s"
declare -A result
run() {
  local label=$1 spread=$2 retries=$3 out="$dir/out"
  rm -rf "$out" && mkdir -p "$out"
  : > "$root/logs/access.log"  # nginx appends: the log starts anew
  read -r whole failed requests waited seconds < <("$build/bench/fleet/bench_fleet" "http://127.0.0.1:$port/" \
    "$clients" "$spread" "$retries" "$out/" "${files[@]}")
  read -r peakIn peakOk < <(peaks "$root/logs/access.log")
  printf '%-34s %7s %7s %9s %8s %9s %12s %11s\n' "$label" "$whole" "$failed" "$requests" "$waited" "$seconds" \
    "$peakIn" "$peakOk"
  result[$label]="$peakIn $seconds"
  rm -rf "$out"
}
run "at once, asking once" 0 0
run "at once, bounded retries" 0 4
run "/SPREAD=1, bounded retries" 1 4
read -r stampede _ <<<"${result[at once, asking once]}"
read -r spread _ <<<"${result[/SPREAD=1, bounded retries]}"
echo "peak requests/s with /SPREAD=1 and retries over the stampede's: $(python3 -c "print('%.2f' % ($spread / $stampede))")"
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
