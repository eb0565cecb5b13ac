#!/usr/bin/env bash
# The install journal's cost: 1k and 10k small files installed with the journal against the same
# install without it and against the engine alone, natively (posix backend), into an empty folder and
# over the installed files. Prints the figures and the ratios. Not a test: nothing here passes or fails.
#   ZORVO_BENCH_ROUNDS (default 3), ZORVO_BENCH_COUNTS (default "1000 10000").
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZORVO_BENCH_BUILD:-$root/build/bench-native}"
work="${ZORVO_BENCH_WORK:-/tmp/zorvo-bench-install-journal}"
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_install_journal -j2 >/dev/null
# shellcheck disable=SC2086
"$build/bench/install_journal/bench_install_journal" "$work" "${ZORVO_BENCH_ROUNDS:-3}" ${ZORVO_BENCH_COUNTS:-1000 10000}
