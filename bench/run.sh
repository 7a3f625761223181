#!/usr/bin/env bash
# Builds the programs (the default preset) and runs the channel benchmark.
# Usage: bench/run.sh [CSV] [channel.py options...]
#   CSV defaults to bench/results.csv; see `python3 bench/channel.py --help`
#   for the options (repeats, text lengths, --cpus 0,1 to mimic two cores).
# Takes about a minute and a half. Needs an otherwise idle machine for
# meaningful times.
set -euo pipefail
cd "$(dirname "$0")/.."

csv=${1:-bench/results.csv}
[ $# -gt 0 ] && shift

cmake --preset default >/dev/null
cmake --build --preset default --target server client --parallel "$(nproc)" >/dev/null

# The kill clock times the client's pauses from inside it; without a
# compiler that can build it the pause column stays empty.
shim=build/bench/kill_clock.so
mkdir -p build/bench
shim_args=()
if "${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -Werror -shared -fPIC \
	-o "$shim" bench/kill_clock.cpp -ldl; then
	shim_args=(--shim "$PWD/$shim")
fi

exec python3 bench/channel.py --build build --csv "$csv" "${shim_args[@]}" "$@"
