#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>

#include <string>

#include "client/client_result.h"
#include "client/read_pid.h"
#include "client/server_link.h"
#include "client/take_turn.h"
#include "command_line.h"
#include "tarnel.h"

static const char kUsage[] = "usage: ./client [server pid] [message]\n";

// Its help says what it does below the usage line.
static const char kAbout[] = "Sends the message to the server of that process id as"
			     " SIGUSR1 and SIGUSR2 signals,\n"
			     "and echoes each character, its code and its bits.\n";

// Set to 1, the variable lets the client send to any process that catches
// both signals.
static constexpr char ANY_RECEIVER[] = "TARNEL_ANY_RECEIVER";

// The usage line on standard output, whatever the name the client was
// started as, and why the command line was refused on standard error.
static int refused(const std::string &why)
{
	zal_printf("%s", kUsage);
	report(why);
	return 2;
}

// The text to send, and how far the client has come: the characters that
// have gone out whole.
typedef struct s_task {
	const char *text;
	size_t length;
	size_t sent;
} t_task;

// A line on standard error about the server: "<name>: <what><pid><why>".
static void report(const char *what, int server_pid, const std::string &why)
{
	report(what + std::to_string(server_pid) + why);
}

static std::string because_of(int error)
{
	return std::string(": ") + strerror(error);
}

// " after 293 of 2000 characters": how much of the text had gone out.
static std::string progress(const t_task &task)
{
	return " after " + std::to_string(task.sent) + " of "
	       + std::to_string(task.length)
	       + (task.length == 1 ? " character" : " characters");
}

// Says what `result` means for the task of sending to `server`, unless
// all went as asked; `turn` is the turn that was tried for.
static void tell(t_client_result result, const t_server &server, const t_turn &turn,
                 const t_task &task)
{
	switch (result.kind) {
	case CLIENT_OK:
		return;
	case CLIENT_UNWATCHED:
		return report("sending with plain pauses to process ", server.pid,
		              result.error == EREMOTE
		                      ? std::string(": /proc does not show it")
		                      : ": cannot read " + server.watched
		                                + because_of(result.error));
	case CLIENT_NO_TURN:
		// A /proc that does not show the server names no file of it.
		return report("sending without a turn to process ", server.pid,
		              ", so the text may mix with another client's"
		                      + (result.error == EREMOTE
		                                 ? ""
		                                 : ": cannot use " + turn.file)
		                      + because_of(result.error));
	case CLIENT_CANNOT_SIGNAL:
		return report("cannot signal process ", server.pid,
		              because_of(result.error));
	case CLIENT_NOT_A_SERVER:
		return report("process ", server.pid,
		              " is not a server: it does not catch SIGUSR1 and SIGUSR2");
	case CLIENT_NOT_OURS:
		return report("process ", server.pid,
		              " is not a server of this system: it holds no turn file ("
		                      + std::string(ANY_RECEIVER)
		                      + "=1 sends to it all the same)");
	case CLIENT_ENDED:
		return report("process ", server.pid, " has ended" + progress(task));
	}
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

static t_client_result send_text(t_server_link *link, t_task *task)
{
	for (; task->sent < task->length; task->sent++) {
		t_client_result sent = send_char(link, task->text[task->sent]);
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
	if (ac != 3)
		return refused("needs 2 arguments, the server's pid and the message; "
		               + std::to_string(ac - 1) + " given");
	int server_pid = read_pid(av[1]);
	if (server_pid == 0)
		return refused("not a positive process id: '" + std::string(av[1]) + "'");
	// The kernel may wake a sleeper this much late, 50 us by default: a
	// sixth of every pause, which the wake-up lead would have to learn.
	prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
	t_task task = {av[2], strlen(av[2]), 0};
	t_server_link link;
	t_turn turn;
	const t_server &server = link.server;
	auto goes_on_after = [&](t_client_result result) {
		tell(result, server, turn, task);
		return goes_on(result);
	};
	if (!goes_on_after(link_open(&link, server_pid))
	    || !goes_on_after(take_turn(&server, any_receiver(), &turn, say_waiting))
	    || !goes_on_after(link_begin(&link, turn.word)))
		return 1;
	t_client_result sent = send_text(&link, &task);
	if (sent.kind == CLIENT_OK)
		sent = link_close(&link);
	return goes_on_after(sent) ? 0 : 1;
}
