#include "user_signals.h"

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
