#!/usr/bin/env bash
# Builds the programs (the default preset) and runs the channel benchmark.
# Usage: [BENCH_BUILD=DIR] bench/run.sh [CSV] [channel.py options...]
#   CSV defaults to bench/results.csv; see `python3 bench/channel.py --help`
#   for the options (repeats, text lengths, --cpus 0,1 to mimic two cores).
# Takes about a minute and a half. Needs an otherwise idle machine for
# meaningful times.
set -euo pipefail
cd "$(dirname "$0")/.."

csv=${1:-bench/results.csv}
[ $# -gt 0 ] && shift

# BENCH_BUILD names another build directory to measure (configured like the
# default preset); without it the default preset's build/ is used.
build=${BENCH_BUILD:-build}
if [ -n "${BENCH_BUILD:-}" ]; then
	cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
else
	cmake --preset default >/dev/null
fi
# The kill clock times the client's pauses from inside it.
cmake --build "$build" --target server client kill_clock --parallel "$(nproc)" >/dev/null

exec python3 bench/channel.py --build "$build" --csv "$csv" \
	--shim "$(realpath "$build/bench/kill_clock.so")" "$@"
