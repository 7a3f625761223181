#ifndef PROCESS_STATE_H
#define PROCESS_STATE_H

#include <signal.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "client/client_result.h"

// What the kernel shows of a process in /proc/<pid>/status, as far as a
// client needs it: whether the process has ended or is stopped, which
// signals wait to be delivered to it, which it blocks and which it
// catches. In each mask bit n - 1 stands for signal n. A signal taken out
// of the pending set for a handler shows in the blocked set from the moment
// the kernel has set up the handler's frame until the handler returns,
// where the handler's mask blocks it.

typedef struct s_process_state {
	char state;       // the letter of its State line: R, S, T, Z, ...
	uint64_t pending; // SigPnd (its thread's) with ShdPnd (the process's)
	uint64_t blocked; // SigBlk: a server's handler blocks both user signals
	uint64_t caught;  // SigCgt
} t_process_state;

inline constexpr uint64_t USER_SIGNALS = (uint64_t{1} << (SIGUSR1 - 1))
                                         | (uint64_t{1} << (SIGUSR2 - 1));

// Reads the fields out of the `size` bytes of a status record. False when
// one of them is missing or malformed.
[[nodiscard]] bool parse_process_state(const char *record, size_t size,
                                       t_process_state *state) noexcept;

// Reads the record anew from the descriptor of an open status file:
// CLIENT_ENDED (ESRCH) once the process is gone, CLIENT_UNWATCHED when it
// cannot be read, with EINVAL when the record lacks a field.
[[nodiscard]] t_client_result read_process_state(int fd, t_process_state *state) noexcept;

// The records of its own that a client reads to learn how its /proc names
// a process: its status, and what it shows of one of its process handles.
inline constexpr char OWN_STATUS[] = "/proc/self/status";

[[nodiscard]] inline std::string handle_info(int handle)
{
	return "/proc/self/fdinfo/" + std::to_string(handle);
}

// Whether /proc shows this process's own pid namespace, so that its
// /proc/<pid> is the process that kill(pid) reaches: its record of this
// process names it by the id getpid() gives, and by no other. Else
// CLIENT_UNWATCHED: EREMOTE when /proc belongs to another namespace.
[[nodiscard]] t_client_result proc_is_own(void);

// Finds the pid by which /proc names the process of the pidfd `handle`,
// whatever pid namespace /proc belongs to. CLIENT_ENDED (ESRCH) once it
// has ended; CLIENT_UNWATCHED when that cannot be read, with EREMOTE and
// *pid 0 when /proc does not show it.
[[nodiscard]] t_client_result proc_pid_of(int handle, int *pid);

// Whether process `pid` is in this process's pid namespace; false too when
// that cannot be told.
[[nodiscard]] bool in_own_pid_namespace(int pid);

// The path of the entry `name` of process `pid` in /proc.
[[nodiscard]] inline std::string proc_entry(int pid, const char *name)
{
	return "/proc/" + std::to_string(pid) + "/" + name;
}

// Whether it catches both user signals, as a server must.
[[nodiscard]] inline bool catches_both(const t_process_state *s) noexcept
{
	return (s->caught & USER_SIGNALS) == USER_SIGNALS;
}

// A zombie has ended too: it takes no more signals.
[[nodiscard]] inline bool has_ended(const t_process_state *s) noexcept
{
	return s->state == 'Z' || s->state == 'X';
}

// Stopped by a signal (Ctrl-Z, SIGSTOP) or by a debugger.
[[nodiscard]] inline bool is_stopped(const t_process_state *s) noexcept
{
	return s->state == 'T' || s->state == 't';
}

#endif
