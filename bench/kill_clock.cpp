// Preloaded into the client by the benchmark (LD_PRELOAD) to time its
// pauses from the inside, without tracing it: every kill() or
// pidfd_send_signal() that sends a signal (not the probe of signal 0) is
// stamped on entry and on return, on the monotonic clock the client keeps
// its own times by, and the process's exit is stamped last. A pause is then
// the time from a kill's return to the next kill's entry, or to the exit
// after the last one. The stamps go to the file named by KILL_CLOCK_OUT
// when the process exits, one event a line: "KIND ENTRY_NS RETURN_NS" with
// KIND k (kill) or x (exit).
//
// Stamps are kept in static storage so that timing costs two clock reads a
// call and nothing else; events beyond the capacity are not recorded.

#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstdint>

#include "channel.h"

namespace {

// One kill(); the exit is written on its own.
struct event {
	int64_t entry;
	int64_t exit;
};

constexpr size_t capacity = 1 << 20;
event events[capacity];
size_t recorded;

void record(int64_t entry, int64_t exit) noexcept
{
	if (recorded < capacity)
		events[recorded++] = {entry, exit};
}

template <typename F> F next(const char *name) noexcept
{
	return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Times one call that sends `sig`.
template <typename Call> int timed(int sig, Call call) noexcept
{
	int64_t entry = monotonic_ns();
	int result = call();

	if (sig != 0)
		record(entry, monotonic_ns());
	return result;
}

} // namespace

extern "C" int kill(pid_t pid, int sig)
{
	static const auto real = next<int (*)(pid_t, int)>("kill");

	return timed(sig, [&] { return real(pid, sig); });
}

extern "C" int pidfd_send_signal(int pidfd, int sig, siginfo_t *info, unsigned flags)
{
	static const auto real = next<int (*)(int, int, siginfo_t *, unsigned)>(
		"pidfd_send_signal");

	return timed(sig, [&] { return real(pidfd, sig, info, flags); });
}

// Runs at exit(), after main has returned: the end of the last pause.
__attribute__((destructor)) static void dump()
{
	int64_t end = monotonic_ns();
	const char *path = getenv("KILL_CLOCK_OUT");
	FILE *out;

	if (path == nullptr || (out = fopen(path, "w")) == nullptr)
		return;
	for (size_t i = 0; i < recorded; i++)
		fprintf(out, "k %lld %lld\n", static_cast<long long>(events[i].entry),
		        static_cast<long long>(events[i].exit));
	fprintf(out, "x %lld %lld\n", static_cast<long long>(end),
	        static_cast<long long>(end));
	fclose(out);
}
