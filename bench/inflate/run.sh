#!/usr/bin/env bash
# Decode and extraction benchmark of the ZIP engine, side by side with zlib, libdeflate, bsdtar and 7zz
# on one deflate archive (about 100 MB of system files, 64 MiB of text, 64 MiB of random bytes).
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
ours_bin="$build/bench/inflate/bench_unzip_decode"
peer_bin="$build/bench/inflate/bench_peer_decode"
zipcli="$build/tools/zipcli/zipcli"

# Best of three wall-clock runs of a command, as MB/s of $total output bytes.
rate() {
  python3 - "$total" "$@" <<'PY'
import subprocess, sys, time
total = int(sys.argv[1]); cmd = sys.argv[2]
best = None
for _ in range(3):
    setup = sys.argv[3] if len(sys.argv) > 3 else None
    if setup:
        subprocess.run(setup, shell=True, check=True)
    t = time.perf_counter()
    subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL)
    d = time.perf_counter() - t
    best = d if best is None or d < best else best
print("%.1f" % (total / 1e6 / best))
PY
}

ours=$("$ours_bin" decode "$zip" /dev/null)
zlib=$("$peer_bin" zlib "$zip")
libdeflate=$("$peer_bin" libdeflate "$zip")
bsdtar_o=$(rate "bsdtar -xOf '$zip' > /dev/null")
sevenz_t=$(rate "7zz t '$zip' > /dev/null")

ours_x=$(rate "'$zipcli' extract '$zip' '$work/x'" "rm -rf '$work/x'")
bsdtar_x=$(rate "mkdir -p '$work/x' && bsdtar -xf '$zip' -C '$work/x'" "rm -rf '$work/x'")
sevenz_x=$(rate "7zz x '$zip' -o'$work/x' -y > /dev/null" "rm -rf '$work/x'")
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
echo "CRC-32: ${crc_fast} GB/s (fastest path on this CPU), ${crc_table} GB/s (byte-wise table)"
echo "peak memory of zipcli extract: ${peak_kb} KB (max RSS of the whole process)"
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (figures are wall clock, best of 3)"

# Our decoder built with MinGW and run under Wine: i686 (what ships), and x86_64 for a Wine that cannot
# run 32-bit programs on this kernel.
if command -v wine >/dev/null; then
  winzip="Z:$(echo "$zip" | tr / '\\')"
  for arch in i686 x86_64; do
    command -v "$arch-w64-mingw32-g++-posix" >/dev/null || continue
    tree="$root/build/bench-win-$arch"
    cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" >/dev/null 2>&1 &&
      cmake --build "$tree" --target bench_unzip_decode -j2 >/dev/null 2>&1 || { echo "$arch: build failed"; continue; }
    if "$root/scripts/wine-run.sh" "$tree/bench/inflate/bench_unzip_decode.exe" decode "$winzip" NUL \
         >"$work/wine-$arch.out" 2>"$work/wine-$arch.err" && [ -s "$work/wine-$arch.out" ]; then
      echo "$arch under Wine, ours decode: $(tr -d '\r' < "$work/wine-$arch.out") MB/s"
    else
      echo "$arch under Wine: did not run ($(head -c 160 "$work/wine-$arch.err" | tr -d '\r' | tr '\n' ' '))"
    fi
  done
fi
