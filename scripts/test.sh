#!/usr/bin/env bash
# Builds and runs every test, stage after stage: the default build, the
# sanitizer build and the build with char unsigned (each configured, built
# and run through all its CTest tests), the cross builds for i686, armhf,
# s390x and arm64 (their tests run through qemu-user, as their test
# presets choose), then a bounded fuzzing run of zal_printf, whose progress
# goes to build-fuzz/fuzz.log. A failed stage does not stop the later ones,
# and a stage whose tests give no count has failed. Ends with one line per
# stage and the verdict, and exits non-zero when a stage failed.
#   scripts/test.sh [STAGE...]           only the stages named, in that order
#   ZAL_FUZZ_SECONDS=N scripts/test.sh   fuzz for N seconds (default 60)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

presets=(default sanitize unsigned-char i686 armhf s390x arm64)
stages=("${presets[@]}" fuzz)
for name in "$@"; do
	if [[ " ${stages[*]} " != *" $name "* ]]; then
		echo "usage: scripts/test.sh [STAGE...], each STAGE one of: ${stages[*]}" >&2
		exit 2
	fi
done
if [ $# -gt 0 ]; then
	stages=("$@")
fi

jobs=$(nproc)
fuzz_seconds=${ZAL_FUZZ_SECONDS:-60}
fuzz_log=build-fuzz/fuzz.log
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
results=()
failed=0

# stage NAME COMMAND...: runs one stage and keeps its line for the summary,
# ending with what the command wrote to $scratch/detail.
stage() {
	local name=$1 start=$SECONDS verdict=passed
	shift
	echo "== $name"
	: >"$scratch/detail"
	if ! "$@"; then
		verdict=FAILED
		failed=$((failed + 1))
	fi
	results+=("$(printf '%-14s %-7s %5d s  %s' "$name" "$verdict" \
		$((SECONDS - start)) "$(cat "$scratch/detail")")")
}

# As root, each stage's tests run in a pid namespace of their own: a client
# gone wrong that signals every process it may (pid -1) reaches only the
# tests' own. Its first process is a bash that waits for them, and so reaps
# the orphans there too: a zombie would pass with the server for a sender
# still alive. Where no such namespace can be made, they run as they are.
isolated() {
	if [ "$(id -u)" = 0 ] && unshare --pid --fork --mount-proc true 2>/dev/null; then
		unshare --pid --fork --mount-proc bash -c '"$@" & wait $!' isolated "$@"
	else
		"$@"
	fi
}

# The detail is CTest's count, "100% tests passed, 0 tests failed out of 655";
# without one, nothing was tested.
preset() {
	local status=0
	cmake --preset "$1" && cmake --build --preset "$1" --parallel "$jobs" || return
	isolated ctest --preset "$1" --parallel "$jobs" | tee "$scratch/ctest.log" || status=$?
	if ! grep -o '[0-9]*% tests passed.*' "$scratch/ctest.log" >"$scratch/detail"; then
		echo "no count of tests from CTest" >"$scratch/detail"
		return 1
	fi
	return "$status"
}

# The detail is libFuzzer's count of inputs run.
fuzz() {
	local status=0 runs
	mkdir -p build-fuzz
	echo "fuzzing zal_printf for $fuzz_seconds s; its progress goes to $fuzz_log"
	bash fuzz/run.sh "$fuzz_seconds" >"$fuzz_log" 2>&1 || status=$?
	runs=$(grep -o 'number_of_executed_units: [0-9]*' "$fuzz_log" | grep -o '[0-9]*$')
	echo "${runs:-no} inputs run, log in $fuzz_log" >"$scratch/detail"
	if [ "$status" -ne 0 ]; then
		tail -n 40 "$fuzz_log"
	fi
	return "$status"
}

for name in "${stages[@]}"; do
	if [ "$name" = fuzz ]; then
		stage fuzz fuzz
	else
		stage "$name" preset "$name"
	fi
done

echo
printf '%s\n' "${results[@]}"
echo "stages: $(( ${#results[@]} - failed )) passed, $failed failed"
[ "$failed" -eq 0 ]
