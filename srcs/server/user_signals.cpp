#include "user_signals.h"

#include <unistd.h>

#include <initializer_list>

void user_signals(sigset_t *set)
{
	sigemptyset(set);
	sigaddset(set, SIGUSR1);
	sigaddset(set, SIGUSR2);
}

static void install(int signum, t_handler handler)
{
	struct sigaction action = {};

	action.sa_sigaction = handler;
	action.sa_flags = SA_SIGINFO | SA_RESTART;
	user_signals(&action.sa_mask);
	sigaction(signum, &action, nullptr);
}

void take_user_signals(t_handler one, t_handler zero)
{
	sigset_t both;

	install(SIGUSR1, one);
	install(SIGUSR2, zero);
	user_signals(&both);
	sigprocmask(SIG_UNBLOCK, &both, nullptr);
}

static void end_as_signalled(int sig_num)
{
	_exit(128 + sig_num);
}

void take_ending_signals(void)
{
	for (int signum : {SIGTERM, SIGINT, SIGHUP}) {
		struct sigaction action = {};
		if (sigaction(signum, nullptr, &action) == -1
		    || action.sa_handler != SIG_DFL)
			continue;
		action.sa_handler = end_as_signalled;
		sigaction(signum, &action, nullptr);
	}
}
