#!/usr/bin/env bash
# Builds the programs (the default preset) and runs the channel benchmark.
# Usage: [BENCH_BUILD=DIR] [BENCH_PYTHON=PYTHON] bench/run.sh [CSV] [--plot] [channel.py options...]
#   CSV defaults to bench/results.csv; --plot also draws the run into the
#   SVG beside it (bench/results.svg). See `python3 bench/channel.py --help`
#   for the other options (repeats, text lengths, --cpus 0,1 to mimic two
#   cores, --against OTHER_BUILD to measure that build's client beside this
#   one, --beside OTHER.csv to draw another run beside this one).
# Each scenario is measured beside the spinning server and the waiting one
# (--wait). A line on standard error as each scenario starts ("[17/28]
# ...") says how far along it is; with the defaults the whole run takes
# about six minutes, half as long again with --against. Times mean
# something only on an otherwise idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."

csv=bench/results.csv
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
	csv=$1
	shift
fi
options=()
for option in "$@"; do
	if [ "$option" = --plot ]; then
		options+=(--plot "${csv%.csv}.svg")
	else
		options+=("$option")
	fi
done

# The system's Python, for which Debian's python3-matplotlib draws the
# pictures; BENCH_PYTHON names another (one with matplotlib from pip, say).
python=${BENCH_PYTHON:-$(command -v /usr/bin/python3 || command -v python3)}

# BENCH_BUILD names another build directory to measure (configured like the
# default preset); without it the default preset's build/ is used.
build=${BENCH_BUILD:-build}
if [ -n "${BENCH_BUILD:-}" ]; then
	cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
else
	cmake --preset default >/dev/null
fi
# The kill clock times the client's pauses from inside it; pulse makes the
# bursts of real-time work and the bare loop of sleeps; bench_facts gives
# the scripts the channel's floor.
cmake --build "$build" --target server client kill_clock pulse bench_facts --parallel "$(nproc)" >/dev/null

exec "$python" bench/channel.py --build "$build" --csv "$csv" \
	--shim "$(realpath "$build/bench/kill_clock.so")" "${options[@]}"
