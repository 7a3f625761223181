// Preloaded into the client by the tests (LD_PRELOAD), to see and steer
// the signals it sends from the inside. Every kill() or pidfd_send_signal()
// that sends a signal (not the probe of signal 0) is logged, and at exit the signals go
// to the file named by CLIENT_KILLS_OUT, one number a line. With CLIENT_KILLS_STOP_AT=N
// the target is stopped just before the Nth signal goes out, as a user's Ctrl-Z would, so
// that this signal stays pending there for as long as the test keeps the target stopped.
// With CLIENT_KILLS_STOP_SELF_AFTER=N the client stops itself once the Nth signal has
// gone out, until the test continues it. With CLIENT_KILLS_DELAY_AT=N the Nth signal goes
// out CLIENT_KILLS_DELAY_MS late, as from a send that the kernel held up.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr size_t capacity = 1 << 20;
int sent[capacity];
size_t count;

template <typename F> F next(const char *name) noexcept
{
	return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Reads the start of the file `path`, made from `format` and `n`, into
// `text` as a string; false when it cannot be read.
bool read_text(const char *format, int n, char (&text)[512]) noexcept
{
	char path[64];
	snprintf(path, sizeof path, format, n);
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd == -1)
		return false;
	ssize_t got = read(fd, text, sizeof text - 1);
	close(fd);
	if (got <= 0)
		return false;
	text[got] = '\0';
	return true;
}

// The letter of the State field in /proc/<pid>/stat, after the name in
// parentheses; 0 once the process is gone.
char state_of(pid_t pid) noexcept
{
	char stat[512];
	if (!read_text("/proc/%d/stat", static_cast<int>(pid), stat))
		return 0;
	const char *end = nullptr;
	for (const char *at = stat; *at != '\0'; at++)
		if (*at == ')')
			end = at;
	return end != nullptr && end[1] == ' ' ? end[2] : 0;
}

// A stopped process still takes signals that come before its stop, and
// the lower-numbered SIGUSR1 before SIGSTOP: so the stop is waited for.
void stop(pid_t pid) noexcept
{
	static const auto real = next<int (*)(pid_t, int)>("kill");
	const timespec step = {0, 1'000'000};
	real(pid, SIGSTOP);
	for (char state; (state = state_of(pid)) != 0 && state != 'T';)
		nanosleep(&step, nullptr);
}

// The pid that /proc names the process of `pidfd` by.
pid_t pid_of(int pidfd) noexcept
{
	char info[512];
	if (!read_text("/proc/self/fdinfo/%d", pidfd, info))
		return 0;
	const char *line = strstr(info, "\nPid:");
	return line != nullptr ? static_cast<pid_t>(atoi(line + 5)) : 0;
}

// The number N of the variable `name`, or 0 for none.
size_t signal_number(const char *name) noexcept
{
	const char *n = getenv(name);
	return n != nullptr ? strtoul(n, nullptr, 10) : 0;
}

// Logs a signal that goes out to `pid`, and stops the target first, or
// holds the signal back, when it is the one asked for.
void sending(pid_t pid, int sig) noexcept
{
	static const size_t stopped_at = signal_number("CLIENT_KILLS_STOP_AT");
	static const size_t delayed_at = signal_number("CLIENT_KILLS_DELAY_AT");
	static const size_t delay_ms = signal_number("CLIENT_KILLS_DELAY_MS");

	if (sig == 0)
		return;
	if (count < capacity)
		sent[count] = sig;
	if (++count == stopped_at)
		stop(pid);
	if (count == delayed_at) {
		const timespec delay = {static_cast<time_t>(delay_ms / 1000),
		                        static_cast<long>(delay_ms % 1000) * 1'000'000};
		nanosleep(&delay, nullptr);
	}
}

// The client stops itself once the signal asked for has gone out.
int sent_it(int result, int sig) noexcept
{
	static const size_t self_after = signal_number("CLIENT_KILLS_STOP_SELF_AFTER");

	if (sig != 0 && count == self_after)
		raise(SIGSTOP);
	return result;
}

} // namespace

extern "C" int kill(pid_t pid, int sig)
{
	static const auto real = next<int (*)(pid_t, int)>("kill");

	sending(pid, sig);
	return sent_it(real(pid, sig), sig);
}

extern "C" int pidfd_send_signal(int pidfd, int sig, siginfo_t *info, unsigned flags)
{
	static const auto real = next<int (*)(int, int, siginfo_t *, unsigned)>(
		"pidfd_send_signal");

	sending(pid_of(pidfd), sig);
	return sent_it(real(pidfd, sig, info, flags), sig);
}

// Runs at exit(), after main has returned.
__attribute__((destructor)) static void dump()
{
	const char *path = getenv("CLIENT_KILLS_OUT");
	FILE *out;

	if (path == nullptr || (out = fopen(path, "w")) == nullptr)
		return;
	for (size_t i = 0; i < count && i < capacity; i++)
		fprintf(out, "%d\n", sent[i]);
	fclose(out);
}
