#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>

#include "read_pid.h"
#include "tarnel.h"
#include "turn.h"

static constexpr long kPauseNs = 300'000;
static constexpr long kSecondNs = 1'000'000'000;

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

// The deadline is measured from the signal just sent, so the time spent
// between signals is not added to the pause, and the lowered timer slack
// lets the kernel wake the client as close to it as it can.
static void pause_after_signal(void)
{
	struct timespec deadline;

	clock_gettime(CLOCK_MONOTONIC, &deadline);
	deadline.tv_nsec += kPauseNs;
	if (deadline.tv_nsec >= kSecondNs) {
		deadline.tv_sec++;
		deadline.tv_nsec -= kSecondNs;
	}
	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline,
	                       nullptr) == EINTR)
		;
}

// Returns the exit status: 1 once a signal cannot be sent.
static int send_char(int server_pid, char c)
{
	zal_printf("%c %i ", c, c);
	zal_putnbrbase(c, "01");
	zal_putchar('\n');
	for (int mask = 64; mask > 0; mask /= 2) {
		int bit = (c & mask) != 0;
		zal_putnbr(bit);
		if (kill(server_pid, bit ? SIGUSR1 : SIGUSR2) == -1) {
			report("cannot signal process ", server_pid, errno);
			return 1;
		}
		pause_after_signal();
	}
	return 0;
}

static int send_message(int server_pid, const char *msg)
{
	for (; *msg != '\0'; msg++)
		if (send_char(server_pid, *msg) != 0)
			return 1;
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
