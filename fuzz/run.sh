#!/usr/bin/env bash
# Builds the zal_printf fuzzer with clang and runs it for a bounded time:
#   fuzz/run.sh [seconds, default 60] [build directory, default build-fuzz]
# It fuzzes a scratch copy of the seed corpus, so the repository's corpus
# never grows. Any finding (crash, sanitizer report, leak, failed check)
# makes it exit non-zero; the input is kept in the build directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$root/build-fuzz}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_CXX_COMPILER=clang++ -DZAL_FUZZ=ON -DZAL_TESTS=OFF -DZAL_WERROR=ON
cmake --build "$build" --target printf_fuzzer --parallel "$(nproc)"

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$root"/fuzz/corpus/* "$corpus"
findings="$build/fuzz-findings"
mkdir -p "$findings"

# One input byte of mode and at most 128 of format: the target ignores more.
"$build/fuzz/printf_fuzzer" -max_total_time="$seconds" -max_len=129 -timeout=20 \
	-rss_limit_mb=4096 -artifact_prefix="$findings/" -print_final_stats=1 "$corpus"
