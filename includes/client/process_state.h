#ifndef PROCESS_STATE_H
#define PROCESS_STATE_H

#include <signal.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

// What the kernel shows of a process in /proc/<pid>/status, as far as a
// client needs it: whether the process has ended or is stopped, which
// signals wait to be delivered to it and which it catches. In each mask
// bit n - 1 stands for signal n.

typedef struct s_process_state {
	char state;       // the letter of its State line: R, S, T, Z, ...
	uint64_t pending; // SigPnd (its thread's) with ShdPnd (the process's)
	uint64_t caught;  // SigCgt
} t_process_state;

inline constexpr uint64_t USER_SIGNALS
	= (uint64_t{1} << (SIGUSR1 - 1)) | (uint64_t{1} << (SIGUSR2 - 1));

// Reads the fields out of the `size` bytes of a status record. False when
// one of them is missing or malformed.
[[nodiscard]] bool parse_process_state(const char *record, size_t size,
                                       t_process_state *state) noexcept;

// Reads the record anew from the descriptor of an open status file. False
// with errno set when it cannot be read: ESRCH once the process is gone,
// EINVAL when the record lacks a field.
[[nodiscard]] bool read_process_state(int fd, t_process_state *state) noexcept;

// Whether /proc shows this process's own pid namespace, so that its
// /proc/<pid> is the process that kill(pid) reaches: its record of this
// process names it by the id getpid() gives, and by no other. False with
// errno set otherwise: EREMOTE when /proc belongs to another namespace.
[[nodiscard]] bool proc_is_own(void);

// The pid by which /proc names the process of the pidfd `handle`, whatever
// pid namespace /proc belongs to: 0 with errno EREMOTE when /proc does not
// show it, -1 with errno set when that cannot be read or it has ended
// (ESRCH).
[[nodiscard]] int proc_pid_of(int handle);

// Whether process `pid` is in this process's pid namespace; false too when
// that cannot be told.
[[nodiscard]] bool in_own_pid_namespace(int pid);

// Closes `fd` and keeps errno as it was, so that a caller reports why it
// gave up rather than what the close said.
void close_keeping_errno(int fd) noexcept;

// The path of the entry `name` of process `pid` in /proc.
[[nodiscard]] inline std::string proc_entry(int pid, const char *name)
{
	return "/proc/" + std::to_string(pid) + "/" + name;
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
