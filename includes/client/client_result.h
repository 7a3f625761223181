#ifndef CLIENT_RESULT_H
#define CLIENT_RESULT_H

#include <errno.h>

// What a step of the client came to: every routine of its link, its turn
// and its reading of the server's record says so this way. `error` is the
// errno of the failure, taken where it happened, so that nothing done on
// the way out (a close) changes what the client reports. Whether the
// client goes on is decided from `kind` alone; saying it is the program's.

typedef enum e_client_outcome {
	CLIENT_OK,
	CLIENT_UNWATCHED,     // goes on, paced by the pauses alone: no record
	CLIENT_NO_TURN,       // goes on without a turn
	CLIENT_CANNOT_SIGNAL, // the kernel refuses the signal
	CLIENT_NOT_A_SERVER,  // it does not catch both SIGUSR1 and SIGUSR2
	CLIENT_NOT_OURS,      // a receiver of another make: it holds no turn file
	CLIENT_ENDED          // it has ended, or is a zombie
} t_client_outcome;

typedef struct s_client_result {
	t_client_outcome kind;
	int error; // why, as errno said at the failure; 0 where nothing failed
} t_client_result;

inline constexpr t_client_result CLIENT_DONE = {.kind = CLIENT_OK, .error = 0};

// What a routine gives once it sees that the server has ended.
inline constexpr t_client_result SERVER_GONE = {.kind = CLIENT_ENDED, .error = ESRCH};

// A result of `kind` caused by the failure that errno holds now.
[[nodiscard]] inline t_client_result because(t_client_outcome kind) noexcept
{
	return {.kind = kind, .error = errno};
}

// A result of `kind` caused by `error`.
[[nodiscard]] inline t_client_result result_of(t_client_outcome kind, int error) noexcept
{
	return {.kind = kind, .error = error};
}

// The steps whose results the client reads otherwise than the routine that
// gives them, and how:
// - STEP_PROBE, the signal 0 with which link_open() checks the process:
//   any failure, a process gone included, means it cannot be signalled;
// - STEP_FIRST_READ, link_open()'s first read of the server's record: a
//   record that cannot be read only warns, and the pauses alone pace the
//   text;
// - STEP_LOOK, a read of the record once the text is under way: a record
//   that can no longer be read ends the sending as a failed signal would.
typedef enum e_client_step { STEP_PROBE, STEP_FIRST_READ, STEP_LOOK } t_client_step;

[[nodiscard]] inline t_client_result as_step(t_client_step step,
                                             t_client_result result) noexcept
{
	if (result.kind == CLIENT_OK)
		return result;
	switch (step) {
	case STEP_PROBE:
		return result_of(CLIENT_CANNOT_SIGNAL, result.error);
	case STEP_FIRST_READ:
		return result_of(CLIENT_UNWATCHED, result.error);
	case STEP_LOOK:
		break;
	}
	return result.kind == CLIENT_UNWATCHED
	               ? result_of(CLIENT_CANNOT_SIGNAL, result.error)
	               : result;
}

// Whether the client goes on sending after it: a record it cannot read or
// a turn it cannot take only warn.
[[nodiscard]] inline bool goes_on(t_client_result result) noexcept
{
	return result.kind == CLIENT_OK || result.kind == CLIENT_UNWATCHED
	       || result.kind == CLIENT_NO_TURN;
}

#endif
