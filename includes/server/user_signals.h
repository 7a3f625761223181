#ifndef USER_SIGNALS_H
#define USER_SIGNALS_H

#include <signal.h>
#include <stdint.h>

#include "server/server_piece.h"

// How the server takes its signals. Each handler is told who sent the
// signal (SA_SIGINFO), a write it interrupts is restarted rather than
// failed (SA_RESTART), and the two user signals and the sweep's SIGALRM are
// all blocked while any of their handlers runs, so that no handler ever
// interrupts another in the middle of an update of the sender table.
// Each routine stops at the first call that fails and gives false, errno
// then set by that call: a server that cannot take its signals, or arm its
// timer, would run deaf or let half characters stay for ever.

typedef void (*t_handler)(int sig_num, siginfo_t *info, void *context);

// The signals whose handlers change the sender table: SIGUSR1, SIGUSR2 and
// SIGALRM.
void table_signals(sigset_t *set);

// Installs `one` for SIGUSR1 and `zero` for SIGUSR2, then unblocks both: a
// mask inherited from the parent may block them, and they would then wait
// for ever.
[[nodiscard]] bool take_user_signals(t_handler one, t_handler zero);

// Installs `tick` for SIGALRM, unblocks it, and has a timer on the
// monotonic clock raise it every `interval_ns`, whatever the program is
// doing, also while it waits in a write. The timer's own SIGALRM comes with
// si_code SI_KERNEL; one that another process sends does not.
[[nodiscard]] bool take_timer(t_handler tick, int64_t interval_ns);

// Catches each of SIGTERM, SIGINT and SIGHUP whose action is the default
// one, and ends the process there at once, with the status a shell shows
// for that signal: 128 + its number. For the first process of a pid
// namespace, which the kernel gives no default action; one that ignores
// the signal, as under nohup, keeps ignoring it.
[[nodiscard]] bool take_ending_signals(void);

// Has the kernel reap every child of the process as it ends, and reaps
// those that had ended already. For the first process of a pid namespace,
// which adopts every orphan there: what it does not reap stays a zombie
// until the namespace ends.
[[nodiscard]] bool reap_every_child(void);

#endif
