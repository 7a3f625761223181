#!/usr/bin/env bash
# Builds and runs every test: the normal build, the sanitizer build, a build
# with char unsigned, then a
# bounded fuzzing run of zal_printf. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
for preset in default sanitize unsigned-char; do
	cmake --preset "$preset"
	cmake --build --preset "$preset" --parallel "$jobs"
	ctest --preset "$preset" --parallel "$jobs"
done
bash fuzz/run.sh "${ZAL_FUZZ_SECONDS:-60}"
