#ifndef USER_SIGNALS_H
#define USER_SIGNALS_H

#include <signal.h>

// How the server takes SIGUSR1 and SIGUSR2. Each handler is told who sent
// the signal (SA_SIGINFO), a write it interrupts is restarted rather than
// failed (SA_RESTART), and both signals are blocked while either handler
// runs, so that one handler never interrupts the other in the middle of an
// update of the sender table.

typedef void (*t_handler)(int sig_num, siginfo_t *info, void *context);

// The set of the two signals.
void user_signals(sigset_t *set);

// Installs `one` for SIGUSR1 and `zero` for SIGUSR2, then unblocks both: a
// mask inherited from the parent may block them, and they would then wait
// for ever.
void take_user_signals(t_handler one, t_handler zero);

// Catches each of SIGTERM, SIGINT and SIGHUP whose action is the default
// one, and ends the process there at once, with the status a shell shows
// for that signal: 128 + its number. For the first process of a pid
// namespace, which the kernel gives no default action; one that ignores
// the signal, as under nohup, keeps ignoring it.
void take_ending_signals(void);

#endif
