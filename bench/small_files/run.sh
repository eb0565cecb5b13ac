#!/usr/bin/env bash
# Many small files: zipcli extract against bsdtar -xf and 7zz x on 1k, 10k and 50k files of 1-4 KB,
# round-robin, best of the rounds, natively; then (when both programs are given) the x86_64 zipcli.exe
# of this tree against the one built from an earlier tree, under Wine, on the same archives.
#   ZORVO_BENCH_WINE_BEFORE=/path/zipcli.exe  the earlier build (e.g. main's); the Wine part runs only
#                                             with it and this tree's build/win64 zipcli.exe (or
#                                             ZORVO_BENCH_WINE_AFTER).
#   ZORVO_BENCH_ROUNDS (default 3), ZORVO_BENCH_WINE_SIZES (default "1000 10000").
# Not a test: nothing here passes or fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZORVO_BENCH_BUILD:-$root/build/small-files-bench}"
work="${ZORVO_BENCH_WORK:-/tmp/zorvo-bench-small-files}"
rounds="${ZORVO_BENCH_ROUNDS:-3}"
mkdir -p "$work"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target zipcli -j2 >/dev/null
python3 "$root/bench/small_files/make_archives.py" "$work"
zipcli="$build/tools/zipcli/zipcli"

# Prints the best wall-clock seconds of each command, round-robin over the rounds; the output folder
# is emptied and the disk synced (untimed) before every run. Arguments: rounds, then name=command pairs
# ({out} = folder, {wout} = the same folder as a Windows path on Wine's Z: drive).
measure() {
  python3 - "$work/out" "$@" <<'PY'
import os, shutil, subprocess, sys, time
out, rounds, pairs = sys.argv[1], int(sys.argv[2]), [a.split("=", 1) for a in sys.argv[3:]]
best = {}
for _ in range(rounds):
    for name, command in pairs:
        shutil.rmtree(out, ignore_errors=True)
        os.sync()  # the previous run's writeback is not charged to this one
        t = time.perf_counter()
        wout = "Z:" + out.replace("/", "\\")
        subprocess.run(command.replace("{out}", out).replace("{wout}", wout), shell=True, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        d = time.perf_counter() - t
        best[name] = min(d, best.get(name, d))
shutil.rmtree(out, ignore_errors=True)
print(" ".join("%.4f" % best[name] for name, _ in pairs))
PY
}
ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }
perfile() { python3 -c "print('%.0f' % ($1 / $2 * 1e6))"; }

# The figures, also for bench/run.sh's summary: one line per archive, "files ours bsdtar 7zz peakKB".
figures="$work/figures.txt"
: >"$figures"
echo
echo "native: seconds (best of $rounds, round-robin); ratio = their time / ours"
printf '%-7s %9s %9s %9s %10s %10s %10s %9s\n' files ours bsdtar 7zz "us/file" "vs bsdtar" "vs 7zz" "peak KB"
for n in 1000 10000 50000; do
  zip="$work/files$n.zip"
  read -r ours bsd sz < <(measure "$rounds" "ours=$zipcli extract '$zip' {out}" \
    "bsdtar=mkdir -p {out} && bsdtar -xf '$zip' -C {out}" "7zz=7zz x -y -o{out} '$zip'")
  rm -rf "$work/out"
  peak=$( { /usr/bin/time -f %M "$zipcli" extract "$zip" "$work/out" >/dev/null; } 2>&1 | tail -1)
  rm -rf "$work/out"
  printf '%-7s %9s %9s %9s %10s %10s %10s %9s\n' "$n" "$ours" "$bsd" "$sz" "$(perfile "$ours" "$n")" \
    "$(ratio "$bsd" "$ours")" "$(ratio "$sz" "$ours")" "$peak"
  echo "$n $ours $bsd $sz $peak" >>"$figures"
done

after="${ZORVO_BENCH_WINE_AFTER:-$root/build/win64/tools/zipcli/zipcli.exe}"
before="${ZORVO_BENCH_WINE_BEFORE:-}"
if [ -n "$before" ] && [ -f "$before" ] && [ -f "$after" ]; then
  . "$root/scripts/wine-env.sh"
  # The wineserver started here is stopped by its process id when the script ends, also on failure.
  trap zorvo_stop_started EXIT
  zorvo_ensure_wineserver
  echo
  echo "Wine (x86_64 zipcli.exe): seconds (best of $rounds, round-robin); ratio = before / after"
  printf '%-7s %9s %9s %13s %13s %9s\n' files before after "before us/f" "after us/f" ratio
  for n in ${ZORVO_BENCH_WINE_SIZES:-1000 10000}; do
    wzip="Z:$(echo "$work/files$n.zip" | tr / '\\')"
    read -r b a < <(measure "$rounds" "before=wine '$before' extract '$wzip' '{wout}'" \
      "after=wine '$after' extract '$wzip' '{wout}'")
    printf '%-7s %9s %9s %13s %13s %9s\n' "$n" "$b" "$a" "$(perfile "$b" "$n")" "$(perfile "$a" "$n")" "$(ratio "$b" "$a")"
  done
else
  echo
  echo "(Wine part skipped: set ZORVO_BENCH_WINE_BEFORE to an earlier zipcli.exe and build the win64 preset)"
fi
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (wall clock)"
