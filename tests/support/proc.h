#ifndef PROC_H
#define PROC_H

// What /proc shows of a process: its ids, its state and the files it has
// open; and which processes it shows.

#include "client/process_state.h"

#include <stdint.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace programs {

// The processes that /proc shows, those for which `chosen` holds.
std::vector<pid_t> processes_where(const std::function<bool(pid_t)> &chosen);

// The number on the line `field` (such as "PPid:") of the status record of
// process `pid`, or -1.
long status_field(pid_t pid, std::string_view field);

// The name of the program that process `pid` runs, as its comm shows it;
// empty once it is gone.
std::string name_of(pid_t pid);

// The id that process `pid` has in its own pid namespace.
pid_t own_namespace_pid(pid_t pid);

// What /proc shows of `pid`, as the client reads it: all 0 where it cannot
// be read.
t_process_state state_of(pid_t pid);

// Whether `pid` is stopped with just the user signals of `pending` (bit
// n - 1 for signal n) pending.
bool stopped_with_pending(pid_t pid, uint64_t pending);

// Whether process `pid` is stopped (Ctrl-Z, SIGSTOP).
bool is_stopped_process(pid_t pid);

// Whether the client `pid` has the server's turn open: it waits for the
// turn, or holds it.
bool has_turn_open(pid_t pid);

// Whether process `pid` holds a process handle (a pidfd) open.
bool has_process_handle_open(pid_t pid);

} // namespace programs

#endif
