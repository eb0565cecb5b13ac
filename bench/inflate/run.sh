#!/usr/bin/env bash
# Decode and extraction benchmark of the ZIP engine, side by side with zlib, libdeflate, bsdtar and 7zz
# on one deflate archive (about 100 MB of system files, 64 MiB of text, 64 MiB of random bytes), and
# extraction of the two large files alone.
# Prints every figure and each peer's ratio to ours. Not a test: nothing here passes or fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZORVO_BENCH_BUILD:-$root/build/bench-native}"
work="${ZORVO_BENCH_WORK:-/tmp/zorvo-bench-inflate}"
mkdir -p "$work"
trap 'rm -rf "$work/x"' EXIT

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_unzip_decode bench_peer_decode zipcli -j2 >/dev/null

echo "building the archive (cached in $work)..."
total=$(python3 "$root/bench/inflate/make_archive.py" "$work")
zip="$work/bench.zip"
large="$work/large.zip"
ours_bin="$build/bench/inflate/bench_unzip_decode"
peer_bin="$build/bench/inflate/bench_peer_decode"
zipcli="$build/tools/zipcli/zipcli"

# Every figure is the best of five rounds, and the rounds go round-robin over all commands, so that a
# slow spell of this machine falls on every tool alike instead of on whichever ran during it. A command
# marked "prints" reports its own MB/s; the others are timed here on $total output bytes, with their
# setup (emptying the output folder) outside the timing.
python3 - "$total" "$work/figures.txt" <<PY
import subprocess, sys, time
total = int(sys.argv[1])
large_total = 128 << 20
x = "$work/x"
commands = [
    ("ours", "prints", "'$ours_bin' decode '$zip' /dev/null", None),
    ("zlib", "prints", "'$peer_bin' zlib '$zip'", None),
    ("libdeflate", "prints", "'$peer_bin' libdeflate '$zip'", None),
    ("bsdtar_o", "timed", "bsdtar -xOf '$zip' > /dev/null", None),
    ("sevenz_t", "timed", "7zz t '$zip' > /dev/null", None),
    ("ours_x", "timed", "'$zipcli' extract '$zip' '%s'" % x, "rm -rf '%s'" % x),
    ("bsdtar_x", "timed", "mkdir -p '%s' && bsdtar -xf '$zip' -C '%s'" % (x, x), "rm -rf '%s'" % x),
    ("sevenz_x", "timed", "7zz x '$zip' -o'%s' -y > /dev/null" % x, "rm -rf '%s'" % x),
    ("ours_xl", "large", "'$zipcli' extract '$large' '%s'" % x, "rm -rf '%s'" % x),
    ("bsdtar_xl", "large", "mkdir -p '%s' && bsdtar -xf '$large' -C '%s'" % (x, x), "rm -rf '%s'" % x),
    ("sevenz_xl", "large", "7zz x '$large' -o'%s' -y > /dev/null" % x, "rm -rf '%s'" % x),
]
best = {}
for _ in range(5):
    for name, kind, cmd, setup in commands:
        if setup:
            subprocess.run(setup, shell=True, check=True)
        t = time.perf_counter()
        out = subprocess.run(cmd, shell=True, check=True, stdout=subprocess.PIPE, text=True).stdout
        size = large_total if kind == "large" else total
        rate = float(out) if kind == "prints" else size / 1e6 / (time.perf_counter() - t)
        best[name] = max(best.get(name, 0.0), rate)
with open(sys.argv[2], "w") as f:
    for name, _, _, _ in commands:
        f.write("%s=%.1f\n" % (name, best[name]))
PY
. "$work/figures.txt"

rm -rf "$work/x"
/usr/bin/time -o "$work/peak.txt" -f '%M' "$zipcli" extract "$zip" "$work/x" >/dev/null 2>&1
peak_kb=$(tail -1 "$work/peak.txt")
read -r crc_fast crc_table < <("$ours_bin" crc)

ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }
echo
echo "archive: $zip ($(stat -c %s "$zip") bytes, $total bytes uncompressed)"
echo
printf '%-36s %10s %14s\n' "decode, MB/s of output (CRC incl.)" "MB/s" "peer / ours"
printf '%-36s %10s %14s\n' "ours (decoder, output to /dev/null)" "$ours" "-"
printf '%-36s %10s %14s\n' "zlib, 32 KiB window, 2 KiB reads" "$zlib" "$(ratio "$zlib" "$ours")"
printf '%-36s %10s %14s\n' "libdeflate, whole buffers" "$libdeflate" "$(ratio "$libdeflate" "$ours")"
printf '%-36s %10s %14s\n' "bsdtar -xOf" "$bsdtar_o" "$(ratio "$bsdtar_o" "$ours")"
printf '%-36s %10s %14s\n' "7zz t" "$sevenz_t" "$(ratio "$sevenz_t" "$ours")"
echo
printf '%-36s %10s %14s\n' "extract into a folder, MB/s" "MB/s" "peer / ours"
printf '%-36s %10s %14s\n' "ours (zipcli extract)" "$ours_x" "-"
printf '%-36s %10s %14s\n' "bsdtar -xf" "$bsdtar_x" "$(ratio "$bsdtar_x" "$ours_x")"
printf '%-36s %10s %14s\n' "7zz x" "$sevenz_x" "$(ratio "$sevenz_x" "$ours_x")"
echo
printf '%-36s %10s %14s\n' "extract the two 64 MiB files, MB/s" "MB/s" "peer / ours"
printf '%-36s %10s %14s\n' "ours (zipcli extract)" "$ours_xl" "-"
printf '%-36s %10s %14s\n' "bsdtar -xf" "$bsdtar_xl" "$(ratio "$bsdtar_xl" "$ours_xl")"
printf '%-36s %10s %14s\n' "7zz x" "$sevenz_xl" "$(ratio "$sevenz_xl" "$ours_xl")"
echo
echo "CRC-32: ${crc_fast} GB/s (fastest path on this CPU), ${crc_table} GB/s (byte-wise table)"
echo "peak memory of zipcli extract: ${peak_kb} KB (max RSS of the whole process)"
echo "peak_kb=$peak_kb" >>"$work/figures.txt"
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (figures are wall clock, best of 5 round-robin rounds)"

# Our decoder built with MinGW and run under Wine: i686 (what ships), and x86_64 for a Wine that cannot
# run 32-bit programs on this kernel.
if command -v wine >/dev/null; then
  . "$root/scripts/wine-env.sh"
  # What is started here for Wine is stopped by its process id when the script ends, also on failure.
  trap 'rm -rf "$work/x"; zorvo_stop_started' EXIT
  zorvo_ensure_display
  zorvo_ensure_wineserver
  winzip="Z:$(echo "$zip" | tr / '\\')"
  for arch in i686 x86_64; do
    command -v "$arch-w64-mingw32-g++-posix" >/dev/null || continue
    tree="$root/build/bench-win-$arch"
    cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" >/dev/null 2>&1 &&
      cmake --build "$tree" --target bench_unzip_decode -j2 >/dev/null 2>&1 || { echo "$arch: build failed"; continue; }
    wine_status=0
    wine "$tree/bench/inflate/bench_unzip_decode.exe" decode "$winzip" NUL \
      >"$work/wine-$arch.out" 2>"$work/wine-$arch.err" || wine_status=$?
    if [ "$wine_status" = 0 ] && [ -s "$work/wine-$arch.out" ]; then
      echo "$arch under Wine, ours decode: $(tr -d '\r' < "$work/wine-$arch.out") MB/s"
    else
      # A Wine without its 32-bit half (see the bootstrap's ZORVO_WINE32) cannot start i686 programs.
      echo "$arch under Wine: did not run (exit $wine_status: $(head -c 160 "$work/wine-$arch.err" | tr -d '\r' | tr '\n' ' '))"
    fi
  done
fi
