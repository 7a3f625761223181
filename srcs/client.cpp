#include <string.h>
#include <sys/prctl.h>

#include <string>

#include "client/client_result.h"
#include "client/read_pid.h"
#include "client/server_link.h"
#include "command_line.h"
#include "tarnel.h"
#include "turn.h"

static const char kUsage[] = "usage: ./client [server pid] [message]\n";

// Its help says what it does below the usage line.
static const char kAbout[] = "Sends the message to the server of that process id as"
                             " SIGUSR1 and SIGUSR2 signals,\n"
                             "and echoes each character, its code and its bits.\n";

// The usage line on standard output, whatever the name the client was
// started as.
static int usage(void)
{
	zal_printf("%s", kUsage);
	return 2;
}

// A line on standard error about the server: "<name>: <what><pid><why>".
static void report(const char *what, int server_pid, const std::string &why)
{
	report(what + std::to_string(server_pid) + why);
}

static std::string because_of(int error)
{
	return std::string(": ") + strerror(error);
}

// Says what `result` means for the text to server `server_pid`, unless
// all went as asked; `turn` is the turn that was tried for.
static void tell(t_client_result result, int server_pid, const t_turn *turn)
{
	switch (result.kind) {
	case CLIENT_OK:
		return;
	case CLIENT_UNWATCHED:
		return report("sending with plain pauses: cannot read the state of process ",
		              server_pid, because_of(result.error));
	case CLIENT_NO_TURN:
		// A /proc that does not show the server names no file of it.
		return report("sending without a turn to process ", server_pid,
		              ", so the text may mix with another client's"
		                  + (result.error == EREMOTE ? "" : ": cannot use " + turn->file)
		                  + because_of(result.error));
	case CLIENT_CANNOT_SIGNAL:
		return report("cannot signal process ", server_pid, because_of(result.error));
	case CLIENT_NOT_A_SERVER:
		return report("process ", server_pid,
		              " is not a server: it does not catch SIGUSR1 and SIGUSR2");
	case CLIENT_ENDED:
		return report("process ", server_pid, " has ended");
	}
}

// Says what `result` means, and whether sending goes on after it.
static bool goes_on_after(t_client_result result, int server_pid,
                          const t_turn *turn = nullptr)
{
	tell(result, server_pid, turn);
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
	for (int bit = CHARACTER_BITS - 1; bit >= 0; bit--) {
		int one = (c >> bit) & 1;
		zal_putnbr(one);
		t_client_result sent = link_send(link, one ? SIGUSR1 : SIGUSR2);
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

// The pid and the text, or --help or --version in the place of the pid.
// The turn is held until the client ends. Without one the text is still
// sent, after a warning: whatever keeps the turn from this client would
// otherwise stop it from sending at all.
int main(int ac, char **av)
{
	open_standard_descriptors();
	// A reader that goes away must not end the client halfway through the
	// text: a failed echo is let go, and the signals go on.
	signal(SIGPIPE, SIG_IGN);
	if (ac >= 2 && answered(av[1], std::string(kUsage) + kAbout))
		return 0;
	int server_pid = ac == 3 ? read_pid(av[1]) : 0;
	if (server_pid == 0)
		return usage();
	// The kernel may wake a sleeper this much late, 50 us by default: a
	// sixth of every pause, which the wake-up lead would have to learn.
	prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
	t_server_link link;
	t_turn turn;
	if (!goes_on_after(link_open(&link, server_pid), server_pid)
	    || !goes_on_after(take_turn(&link, &turn, say_waiting), server_pid, &turn))
		return 1;
	link_begin(&link);
	t_client_result sent = send_text(&link, av[2]);
	if (sent.kind == CLIENT_OK)
		sent = link_close(&link);
	return goes_on_after(sent, server_pid) ? 0 : 1;
}
