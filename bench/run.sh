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
	cmake --build "$build" --target server client --parallel "$(nproc)" >/dev/null
else
	cmake --preset default >/dev/null
	cmake --build --preset default --target server client --parallel "$(nproc)" >/dev/null
fi

# The kill clock times the client's pauses from inside it; without a
# compiler that can build it the pause column stays empty.
shim=$build/bench/kill_clock.so
mkdir -p "$build/bench"
shim_args=()
if "${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -shared -fPIC \
	-o "$shim" bench/kill_clock.cpp -ldl; then
	shim_args=(--shim "$(realpath "$shim")")
fi

exec python3 bench/channel.py --build "$build" --csv "$csv" "${shim_args[@]}" "$@"
