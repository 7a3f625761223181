#include "server/user_signals.h"

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>

#include "channel.h"

void table_signals(sigset_t *set)
{
	sigemptyset(set);
	for (int signum : {SIGUSR1, SIGUSR2, SIGALRM})
		sigaddset(set, signum);
}

// Unblocked once its handler is there: a mask inherited from the parent
// may block it, and a signal already pending would otherwise meet the
// default action.
static bool install(int signum, t_handler handler)
{
	struct sigaction action = {};
	sigset_t just;

	action.sa_sigaction = handler;
	action.sa_flags = SA_SIGINFO | SA_RESTART;
	table_signals(&action.sa_mask);
	if (sigaction(signum, &action, nullptr) == -1)
		return false;
	sigemptyset(&just);
	sigaddset(&just, signum);
	return sigprocmask(SIG_UNBLOCK, &just, nullptr) == 0;
}

bool take_user_signals(t_handler one, t_handler zero)
{
	return install(SIGUSR1, one) && install(SIGUSR2, zero);
}

// ITIMER_REAL counts on the monotonic clock, so a change of the time of
// day neither hurries nor holds back the ticks.
bool take_timer(t_handler tick, int64_t interval_ns)
{
	const timeval every = {static_cast<time_t>(interval_ns / SECOND_NS),
	                       static_cast<suseconds_t>(interval_ns % SECOND_NS / 1000)};
	const itimerval timer = {every, every};

	return install(SIGALRM, tick) && setitimer(ITIMER_REAL, &timer, nullptr) == 0;
}

static void end_as_signalled(int sig_num)
{
	_exit(128 + sig_num);
}

bool take_ending_signals(void)
{
	for (int signum : {SIGTERM, SIGINT, SIGHUP}) {
		struct sigaction action = {};
		if (sigaction(signum, nullptr, &action) == -1)
			return false;
		if (action.sa_handler != SIG_DFL)
			continue;
		action.sa_handler = end_as_signalled;
		if (sigaction(signum, &action, nullptr) == -1)
			return false;
	}
	return true;
}

// Ignoring SIGCHLD has the kernel reap each child as it ends, adopted
// orphans and zombies handed over with them included; a child that had
// ended before stays a zombie until waited for.
bool reap_every_child(void)
{
	struct sigaction action = {};

	action.sa_handler = SIG_IGN;
	action.sa_flags = SA_NOCLDWAIT;
	if (sigaction(SIGCHLD, &action, nullptr) == -1)
		return false;
	while (waitpid(-1, nullptr, WNOHANG) > 0)
		;
	return true;
}
