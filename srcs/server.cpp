#include <errno.h>
#include <string.h>

#include <string>

#include "command_line.h"
#include "server/append_character.h"
#include "server/queue_bell.h"
#include "server/turn_file.h"
#include "server/user_signals.h"
#include "tarnel.h"

t_message message;

// Rung for each character queued, where the main loop sleeps (--wait); -1
// where it spins.
static int bell = -1;

// A completed character goes to the main loop; when the queue is full it
// is dropped whole, so the characters after it stay in step.
static void take_bit(const siginfo_t *info, int bit)
{
	char completed;

	if (sender_add_bit(&message.senders, info->si_pid, bit, &completed)
	    && queue_push(&message.queue, completed))
		bell_ring(bell);
}

static void sig_handler_1(int, siginfo_t *info, void *)
{
	take_bit(info, 1);
}

static void sig_handler_2(int, siginfo_t *info, void *)
{
	take_bit(info, 0);
}

static bool sender_gone(pid_t pid)
{
	return kill(pid, 0) == -1 && errno == ESRCH;
}

// Drops what departed senders left half done, so that a later process
// given the same id, or the next sender from outside the pid namespace,
// starts clean. Only the timer's ticks count: the marks of the sweeps
// must lie an interval apart. Bits already pending are taken first, as
// the kernel delivers the user signals before SIGALRM.
static void sweep_handler(int, siginfo_t *info, void *)
{
	int saved = errno;

	if (info->si_code == SI_KERNEL)
		sender_sweep(&message.senders, monotonic_ns(), sender_gone);
	errno = saved;
}

// Bits that arrive before this are already kept in the table and queue.
static void init_message(void)
{
	message.text = zal_strdup("");
}

static void print_character(char c)
{
	message.text = append_character(message.text, c);
	zal_putnbrbase(c, "01");
	zal_printf(" %c %s\n", c, message.text);
}

// Its help says what it does below the usage line, and its one option of
// its own.
static const char kAbout[] = "Prints its process id, then a line for every character"
			     " sent to it as signals.\n"
			     "  --wait     sleep until a character is complete,"
			     " instead of keeping a processor busy\n";

// False once --help or --version is answered. Any other argument is
// ignored, as the server always did, and said, in one line.
static bool read_options(int ac, char **av, bool *waits)
{
	const std::string usage = std::string("usage: ") + program_invocation_short_name
	                          + " [--wait]\n" + kAbout;
	std::string ignored;

	for (int i = 1; i < ac; i++) {
		if (answered(av[i], usage))
			return false;
		if (strcmp(av[i], "--wait") == 0)
			*waits = true;
		else
			ignored += std::string(" '") + av[i] + "'";
	}
	if (!ignored.empty())
		report("ignoring" + ignored
		       + ": the options are --wait, --help and --version");
	return true;
}

static int cannot(const char *what)
{
	report_failure(what);
	return 1;
}

// By default the loop spins without sleeping, so a character is printed as
// soon as it is complete; with --wait it sleeps until the bell rings. The
// queue lets it fall behind a long print and catch up.
int main(int ac, char **av)
{
	bool waits = false;
	char c;

	open_standard_descriptors();
	if (!read_options(ac, av, &waits))
		return 0;
	// Its clients take turns by it, and read there what the handlers hold.
	// Without it they take the server for a receiver of another make; with
	// the file but not its layout, they go by clocks.
	if ((message.senders.shown = hold_turn()) == nullptr)
		report_failure("cannot make the turn file of its clients");
	if (waits && (bell = bell_open()) == -1)
		return cannot("cannot make the bell it waits for");
	if (!take_user_signals(sig_handler_1, sig_handler_2))
		return cannot("cannot take SIGUSR1 and SIGUSR2");
	if (!take_timer(sweep_handler, SWEEP_INTERVAL_NS))
		return cannot("cannot start the timer of its sweeps");
	// The first process of a pid namespace gets no default action for a
	// signal it does not catch: without this, nothing but SIGKILL would
	// end it. It is also the parent of every orphan there.
	if (getpid() == 1 && !take_ending_signals())
		return cannot("cannot take SIGTERM, SIGINT and SIGHUP");
	if (getpid() == 1 && !reap_every_child())
		return cannot("cannot have its children reaped");
	zal_putnbrendl(getpid());
	init_message();
	for (;;) {
		while (queue_pop(&message.queue, &c))
			print_character(c);
		bell_wait(bell);
	}
}
