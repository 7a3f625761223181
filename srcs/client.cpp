#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>

#include "read_pid.h"
#include "tarnel.h"
#include "turn.h"

static constexpr long kPauseNs = 300'000;
static constexpr long kSpinNs = 120'000;

static int usage(void)
{
	zal_printf("usage: ./client [server pid] [message]\n");
	return 2;
}

static void put_text_fd(const char *text, int fd)
{
	for (; *text != '\0'; text++)
		zal_putchar_fd(*text, fd);
}

// One line on standard error: what went wrong, with which process, and why.
static void report(const char *what, int server_pid, int error)
{
	put_text_fd("client: ", 2);
	put_text_fd(what, 2);
	zal_putnbr_fd(server_pid, 2);
	put_text_fd(": ", 2);
	put_text_fd(strerror(error), 2);
	zal_putchar_fd('\n', 2);
}

// Waits until the monotonic clock reaches deadline. The kernel wakes a
// sleeper some tens of microseconds late even with the lowered timer slack,
// so the last stretch is spent polling the clock instead of sleeping.
static void wait_until(long deadline)
{
	long wake = deadline - kSpinNs;

	if (wake > monotonic_ns()) {
		struct timespec at = {wake / SECOND_NS, wake % SECOND_NS};
		while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR)
			;
	}
	while (monotonic_ns() < deadline)
		;
}

// Each signal waits out the pause that follows the one before: *next_signal
// is 300 µs after that signal was sent, so the echo written in between is
// part of the pause instead of being added to it. The byte is taken as
// signed wherever char is unsigned too, so 0xC3 echoes as -61 everywhere.
static int send_char(int server_pid, signed char c, long *next_signal)
{
	zal_printf("%c %i ", c, c);
	zal_putnbrbase(c, "01");
	zal_putchar('\n');
	for (int mask = 64; mask > 0; mask /= 2) {
		int bit = (c & mask) != 0;
		zal_putnbr(bit);
		wait_until(*next_signal);
		if (kill(server_pid, bit ? SIGUSR1 : SIGUSR2) == -1) {
			report("cannot signal process ", server_pid, errno);
			return 1;
		}
		*next_signal = monotonic_ns() + kPauseNs;
	}
	return 0;
}

// Returns the exit status: 1 once a signal cannot be sent. The pause after
// the last signal is kept too.
static int send_message(int server_pid, const char *msg)
{
	long next_signal = 0;

	for (; *msg != '\0'; msg++)
		if (send_char(server_pid, *msg, &next_signal) != 0)
			return 1;
	wait_until(next_signal);
	return 0;
}

// Blocks, silently, while another client of this user sends to the same
// server. The turn is held until the client ends. Without a private place
// for turns the text is still sent, after a warning.
static void wait_for_turn(int server_pid)
{
	int dir = open_turn_directory(getenv("XDG_RUNTIME_DIR"), "/tmp");
	int turn = dir == -1 ? -1 : take_turn(dir, server_pid);

	if (turn == -1)
		report("sending without a turn to process ", server_pid, errno);
	if (dir != -1)
		close(dir);
}

int main(int ac, char **av)
{
	if (ac != 3)
		return usage();
	int server_pid = read_pid(av[1]);
	if (server_pid == 0)
		return usage();
	prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
	wait_for_turn(server_pid);
	return send_message(server_pid, av[2]);
}
