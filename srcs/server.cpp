#include <errno.h>
#include <sys/mman.h>

#include "append_character.h"
#include "tarnel.h"
#include "user_signals.h"

t_message message;

// How often, at most, the main loop looks for senders that have gone away
// in the middle of a character: between two lines, and while it waits.
static constexpr int64_t kSweepIntervalNs = 100'000'000;

// A completed character goes to the main loop; when the queue is full it
// is dropped whole, so the characters after it stay in step.
static void take_bit(const siginfo_t *info, int bit)
{
	char completed;

	if (sender_add_bit(&message.senders, info->si_pid, bit, &completed))
		(void)queue_push(&message.queue, completed);
}

static void sig_handler_1(int, siginfo_t *info, void *)
{
	take_bit(info, 1);
}

static void sig_handler_2(int, siginfo_t *info, void *)
{
	take_bit(info, 0);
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

static bool sender_gone(pid_t pid)
{
	return kill(pid, 0) == -1 && errno == ESRCH;
}

// Drops what departed senders left half done, so that a later process
// given the same id, or the next sender from outside the pid namespace,
// starts clean.
static void sweep_senders(int64_t now)
{
	sigset_t blocked;
	sigset_t old;

	user_signals(&blocked);
	sigprocmask(SIG_BLOCK, &blocked, &old);
	sender_sweep(&message.senders, now, sender_gone);
	sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The loop spins without sleeping, so a character is printed as soon as
// it is complete; the queue lets it fall behind a long print and catch up.
int main(void)
{
	int64_t last_sweep = monotonic_ns();
	char c;

	open_standard_descriptors();
	// Held open for the server's life, and never written: the clients'
	// turn is a lock on it.
	(void)memfd_create(TURN_FILE_NAME, MFD_CLOEXEC);
	take_user_signals(sig_handler_1, sig_handler_2);
	// The first process of a pid namespace gets no default action for a
	// signal it does not catch: without this, nothing but SIGKILL would
	// end it.
	if (getpid() == 1)
		take_ending_signals();
	zal_putnbrendl(getpid());
	init_message();
	for (;;) {
		if (queue_pop(&message.queue, &c))
			print_character(c);
		int64_t now = monotonic_ns();
		if (now - last_sweep >= kSweepIntervalNs) {
			sweep_senders(now);
			last_sweep = now;
		}
	}
}
