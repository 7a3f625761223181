#include <errno.h>
#include <string.h>
#include <sys/prctl.h>

#include <string>

#include "client/process_state.h"
#include "client/read_pid.h"
#include "client/server_link.h"
#include "tarnel.h"
#include "turn.h"

static int usage(void)
{
	zal_printf("usage: ./client [server pid] [message]\n");
	return 2;
}

// One line on standard error: "<name>: <what> <pid><why>", the name being
// the one the client was started as ("tarnel-client" installed), as the C
// library keeps it from argv[0]. It is written whole, in one call, so that
// the lines of clients that share a terminal never mix.
static void report(const char *what, int server_pid, const char *why)
{
	std::string line = std::string(program_invocation_short_name) + ": " + what
	                   + std::to_string(server_pid) + why + "\n";

	(void)!write(2, line.data(), line.size());
}

static void report_errno(const char *what, int server_pid, int error)
{
	std::string why = std::string(": ") + strerror(error);
	report(what, server_pid, why.c_str());
}

// The link's failures end the client with status 1; LINK_UNWATCHED only
// warns. Returns whether sending may go on.
static bool usable(t_link_result result, int server_pid)
{
	int error = errno;

	switch (result) {
	case LINK_OK:
		return true;
	case LINK_UNWATCHED:
		report_errno("sending with plain pauses: cannot read the state of process ",
		             server_pid, error);
		return true;
	case LINK_CANNOT_SIGNAL:
		report_errno("cannot signal process ", server_pid, error);
		return false;
	case LINK_NOT_A_SERVER:
		report("process ", server_pid,
		       " is not a server: it does not catch SIGUSR1 and SIGUSR2");
		return false;
	case LINK_ENDED:
		report("process ", server_pid, " has ended");
		return false;
	}
	return false;
}

// Each bit digit is echoed just before its signal goes out. The byte is
// taken as signed wherever char is unsigned too, so 0xC3 echoes as -61
// everywhere.
static bool send_char(t_server_link *link, signed char c)
{
	zal_printf("%c %i ", c, c);
	zal_putnbrbase(c, "01");
	zal_putchar('\n');
	for (int mask = 64; mask > 0; mask /= 2) {
		int bit = (c & mask) != 0;
		zal_putnbr(bit);
		if (!usable(link_send(link, bit ? SIGUSR1 : SIGUSR2), link->pid))
			return false;
	}
	return true;
}

// Returns the exit status: 0 once the server has taken every signal.
static int send_message(t_server_link *link, const char *msg)
{
	for (; *msg != '\0'; msg++)
		if (!send_char(link, *msg))
			return 1;
	return usable(link_close(link), link->pid) ? 0 : 1;
}

static void say_waiting(int server_pid)
{
	report("waiting for another client sending to process ", server_pid, "");
}

// Waits while another client sends to the same server; the turn is held
// until the client ends. Without a turn the text is still sent, after a
// warning: whatever keeps the turn from this client would otherwise stop
// it from sending at all. False once the server has ended meanwhile.
static bool wait_for_turn(t_server_link *link)
{
	int server_pid = link->pid;
	std::string tried;

	if (take_turn(link, &tried, say_waiting) == -1) {
		int error = errno;
		if (error == ESRCH)
			return usable(LINK_ENDED, server_pid);
		// A /proc that does not show the server names no file of it.
		std::string why = ", so the text may mix with another client's: "
		                  + (error == EREMOTE ? "" : "cannot use " + tried + ": ")
		                  + strerror(error);
		report("sending without a turn to process ", server_pid, why.c_str());
	}
	link_begin(link);
	return true;
}

int main(int ac, char **av)
{
	open_standard_descriptors();
	// A reader that goes away must not end the client halfway through the
	// text: a failed echo is let go, and the signals go on.
	signal(SIGPIPE, SIG_IGN);
	if (ac != 3)
		return usage();
	int server_pid = read_pid(av[1]);
	if (server_pid == 0)
		return usage();
	prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
	t_server_link link;
	if (!usable(link_open(&link, server_pid), server_pid))
		return 1;
	if (!wait_for_turn(&link))
		return 1;
	return send_message(&link, av[2]);
}
