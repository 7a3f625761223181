#!/usr/bin/env bash
# Builds the programs, starts a server, sends a text to it with the client,
# shows what each of them printed and stops the server. The programs are
# built in build-demo/, without the tests, so GoogleTest is not needed.
# Usage: scripts/demo.sh [TEXT]   (TEXT may be empty: scripts/demo.sh "")
set -euo pipefail
cd "$(dirname "$0")/.."

text=${1-Hello, server!}
build="build-demo"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target server client --parallel "$(nproc)" >/dev/null

received=$(mktemp)
"$build/server" >"$received" &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$received"' EXIT

# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
	local deadline=$((SECONDS + $1))
	shift
	until "$@"; do
		((SECONDS < deadline)) || { echo "demo: the server did not answer in time" >&2; exit 1; }
		sleep 0.05
	done
}
lines_at_least() { [ "$(wc -l <"$received")" -ge "$1" ]; }

wait_for 10 lines_at_least 1
# The text as a shell takes it back: in single quotes, each ' as '\''.
echo "== client $server '${text//\'/\'\\\'\'}'"
"$build/client" "$server" "$text"
echo
# One line per byte of the text, after the line of the process id.
wait_for 30 lines_at_least $(( $(printf %s "$text" | wc -c) + 1 ))
echo "== server"
cat -v "$received"
