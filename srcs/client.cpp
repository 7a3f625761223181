#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>

#include <string>

#include "client/client_result.h"
#include "client/read_pid.h"
#include "client/server_link.h"
#include "tarnel.h"
#include "client/take_turn.h"

// Set to 1, the variable lets the client send to any process that catches
// both signals.
static constexpr char ANY_RECEIVER[] = "TARNEL_ANY_RECEIVER";

static int usage(void)
{
	zal_printf("usage: ./client [server pid] [message]\n");
	return 2;
}

// One line on standard error: "<name>: <what> <pid><why>", the name being
// the one the client was started as ("tarnel-client" installed), as the C
// library keeps it from argv[0]. It is written whole, in one call, so that
// the lines of clients that share a terminal never mix.
static void report(const char *what, int server_pid, const std::string &why)
{
	std::string line = std::string(program_invocation_short_name) + ": " + what
	                   + std::to_string(server_pid) + why + "\n";

	(void)!write(2, line.data(), line.size());
}

static std::string because_of(int error)
{
	return std::string(": ") + strerror(error);
}

// Says what `result` means for the text to `server`, unless all went as
// asked; `turn` is the turn that was tried for.
static void tell(t_client_result result, const t_server &server, const t_turn &turn)
{
	switch (result.kind) {
	case CLIENT_OK:
		return;
	case CLIENT_UNWATCHED:
		return report("sending with plain pauses to process ", server.pid,
		              result.error == EREMOTE ? std::string(": /proc does not show it")
		                                      : ": cannot read " + server.watched
		                                            + because_of(result.error));
	case CLIENT_NO_TURN:
		// A /proc that does not show the server names no file of it.
		return report("sending without a turn to process ", server.pid,
		              ", so the text may mix with another client's"
		                  + (result.error == EREMOTE ? "" : ": cannot use " + turn.file)
		                  + because_of(result.error));
	case CLIENT_CANNOT_SIGNAL:
		return report("cannot signal process ", server.pid, because_of(result.error));
	case CLIENT_NOT_A_SERVER:
		return report("process ", server.pid,
		              " is not a server: it does not catch SIGUSR1 and SIGUSR2");
	case CLIENT_NOT_OURS:
		return report("process ", server.pid,
		              " is not a server of this system: it holds no turn file ("
		                  + std::string(ANY_RECEIVER) + "=1 sends to it all the same)");
	case CLIENT_ENDED:
		return report("process ", server.pid, " has ended");
	}
}

// Says what `result` means, and whether sending goes on after it.
static bool goes_on_after(t_client_result result, const t_server &server,
                          const t_turn &turn)
{
	tell(result, server, turn);
	return goes_on(result);
}

static void say_waiting(int server_pid)
{
	report("waiting for another client sending to process ", server_pid, "");
}

// Each bit digit is echoed just before its signal goes out. The byte is
// taken as signed wherever char is unsigned too, so 0xC3 echoes as -61
// everywhere.
static t_client_result send_char(t_server_link *link, signed char c)
{
	zal_printf("%c %i ", c, c);
	zal_putnbrbase(c, "01");
	zal_putchar('\n');
	for (int index = 0; index < CHARACTER_BITS; index++) {
		int one = (c >> (CHARACTER_BITS - 1 - index)) & 1;
		zal_putnbr(one);
		t_client_result sent = link_send(link, index, one ? SIGUSR1 : SIGUSR2);
		if (sent.kind != CLIENT_OK)
			return sent;
	}
	return CLIENT_DONE;
}

static t_client_result send_text(t_server_link *link, const char *text)
{
	for (; *text != '\0'; text++) {
		t_client_result sent = send_char(link, *text);
		if (sent.kind != CLIENT_OK)
			return sent;
	}
	return CLIENT_DONE;
}

// Whether the environment lets the client send to a receiver of another
// make, which holds no turn file.
static bool any_receiver(void)
{
	const char *set = getenv(ANY_RECEIVER);

	return set != nullptr && strcmp(set, "1") == 0;
}

// The turn is held until the client ends. Without one the text is still
// sent, after a warning: whatever keeps the turn from this client would
// otherwise stop it from sending at all.
int main(int ac, char **av)
{
	open_standard_descriptors();
	// A reader that goes away must not end the client halfway through the
	// text: a failed echo is let go, and the signals go on.
	signal(SIGPIPE, SIG_IGN);
	int server_pid = ac == 3 ? read_pid(av[1]) : 0;
	if (server_pid == 0)
		return usage();
	// The kernel may wake a sleeper this much late, 50 us by default: a
	// sixth of every pause, which the wake-up lead would have to learn.
	prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
	t_server_link link;
	t_turn turn;
	const t_server &server = link.server;
	if (!goes_on_after(link_open(&link, server_pid), server, turn)
	    || !goes_on_after(take_turn(&server, any_receiver(), &turn, say_waiting), server, turn)
	    || !goes_on_after(link_begin(&link, turn.word), server, turn))
		return 1;
	t_client_result sent = send_text(&link, av[2]);
	if (sent.kind == CLIENT_OK)
		sent = link_close(&link);
	return goes_on_after(sent, server, turn) ? 0 : 1;
}
