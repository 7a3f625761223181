#ifndef PROC_H
#define PROC_H

// What /proc shows of a process: its ids, its state and the files it has
// open.

#include <stdint.h>
#include <sys/types.h>

namespace programs {

// The id that process `pid` has in its own pid namespace.
pid_t own_namespace_pid(pid_t pid);

// Whether `pid` is stopped with just the user signals of `pending` (bit
// n - 1 for signal n) pending.
bool stopped_with_pending(pid_t pid, uint64_t pending);

// Whether process `pid` is stopped (Ctrl-Z, SIGSTOP).
bool is_stopped_process(pid_t pid);

// Whether the client `pid` has the server's turn open: it waits for the
// turn, or holds it.
bool has_turn_open(pid_t pid);

} // namespace programs

#endif
