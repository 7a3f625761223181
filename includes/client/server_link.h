#ifndef SERVER_LINK_H
#define SERVER_LINK_H

#include <stdint.h>

#include <string>

#include "channel.h"
#include "client/client_result.h"
#include "client/process_state.h"
#include "client/wake_lead.h"
#include "turn.h"

// A client's side of the channel to one server. Standard signals do not
// queue: one sent while another of its kind is still pending merges with
// it, and a SIGUSR1 overtakes a pending SIGUSR2. So each signal goes out
// at least a pause after the one before it, and only once the kernel shows
// in the server's /proc status record that no user signal it could merge
// with or overtake is pending there: however long the server is kept from
// a processor, or stopped, every signal is taken whole and in order. Where
// that record cannot be read the pauses alone pace the signals.
//
// A server in another pid namespace than the client's names it sender 0,
// as it names every sender from outside, and drops what sender 0 left half
// done once 0 has been quiet for a while. Where its turn file keeps its
// word, such a client sends only once the server holds nothing of sender 0,
// and before each signal checks that the server holds just what it was
// sent of the character: what it lost (dropped after a stall, or a late
// last bit taken for another character's first) is sent again, once it
// holds nothing, from the first bit; a character it completed is never
// sent twice. Without the word the client goes by clocks.

// The client wakes before each deadline by its learnt lead and sleeps the
// rest of the pause: at most a third of it is spent awake.
static_assert(3 * LEAD_MOST_NS <= PAUSE_NS);

// While a signal is still pending the client looks again after a short
// sleep, which also lets a server that shares its processor run; a stopped
// server may stay so for long, and is looked at less often, as is one that
// still holds a half character of sender 0, which it drops only at a
// sweep. Either way a server that ends is noticed well within a second.
inline constexpr int64_t LOOK_RUNNING_NS = 50'000;
inline constexpr int64_t LOOK_STOPPED_NS = 10'000'000;
inline constexpr int64_t LOOK_HELD_NS = SWEEP_INTERVAL_NS / 10;

// Who the server is, as link_open() found it.
typedef struct s_server {
	int pid = 0;              // as the command line gave it: kill()'s name for it
	int handle = -1;          // its pidfd, which names no other process; or -1
	bool by_kill = false;     // the kernel refuses to signal through the handle
	int proc_pid = 0;         // its pid as this client's /proc names it; 0: none
	int record = -1;          // its /proc status, open; -1 when unwatched
	std::string watched = {}; // the file read to watch it, or the one that failed
	bool outsider = true;     // it may name this client 0: another pid namespace
} t_server;

// How the signals are paced.
typedef struct s_pace {
	int64_t next_signal = 0; // the end of the pause after the last signal
	int last_signal = 0;     // the signal sent last; 0 before the first
	int64_t taken_after = 0; // the server took the last signal after this
	// How long before the end of a pause to wake and look, and to wake
	// where no look is needed.
	t_wake_lead looking = lead_start();
	t_wake_lead waking = lead_start();
} t_pace;

// The character in hand, kept until the next one begins, so that what the
// server lost of it can be sent again; and, for a client it names 0, the
// server's word, which shows what it holds.
typedef struct s_in_hand {
	int signals[CHARACTER_BITS] = {};
	int given = 0; // of them, those the caller gave
	int sent = 0;  // of them, those sent since it was begun, or begun again
	const t_turn_file *word = nullptr;
	uint32_t completed = 0; // sender 0's characters, once all sent is taken
} t_in_hand;

// A link as link_open() starts it, before it has found anything. The
// client's turn is apart from it, in client/take_turn.h.
typedef struct s_server_link {
	t_server server = {};
	t_pace pace = {};
	t_in_hand hand = {};
} t_server_link;

// How long to wait before looking at the server's record again, given what
// a look found there: 0 once no user signal is pending, nor, where
// `handlers` count, blocked by a handler that is still running.
[[nodiscard]] int64_t look_step_ns(const t_process_state *state, bool handlers) noexcept;

// Every signal of the client goes out here, the probe with signal 0 too:
// through the link's process handle where it has one, so that it reaches
// the process that was checked and no other that took its pid since; else,
// or once the kernel refuses the handle's call (a filter of its system
// calls, or a kernel without it), with kill(). CLIENT_ENDED (ESRCH) once
// the server has gone. A pid of 0 or below is refused, CLIENT_CANNOT_SIGNAL
// with EINVAL, whatever the caller was given: kill() takes 0 for the
// client's own process group and -1 for every process the user may signal.
[[nodiscard]] t_client_result signal_server(t_server *server, int signum) noexcept;

// Whether the server has ended (gone, or a zombie); false when that
// cannot be told.
[[nodiscard]] bool server_ended(const t_server *server) noexcept;

// Checks, without sending anything, that `pid` is a process this client may
// signal and that it catches both signals, takes a handle on it and opens
// its record. CLIENT_OK or CLIENT_UNWATCHED leave the link open, until
// link_close(); any other result closes it. The record is found through
// the handle, as /proc names that process, whatever pid namespace /proc
// belongs to; without a handle, a /proc of another pid namespace shows
// other processes than kill() reaches: its record is not believed, and the
// link is CLIENT_UNWATCHED with EREMOTE. server.watched names the file
// that could not be read.
[[nodiscard]] t_client_result link_open(t_server_link *link, int pid);

// Called once the client holds its turn, or goes without one, with the
// server's word where its turn file keeps one. A client that may be sender
// 0 of the server goes by the word where it has it and the server's record:
// its first signal goes out once the server has taken every signal and
// holds nothing of sender 0, however long that takes; else it waits
// OUTSIDER_WAIT_NS, so that what an outside client killed just before it
// left half done is gone by then.
[[nodiscard]] t_client_result link_begin(t_server_link *link, const t_turn_file *word);

// Waits out the pause after the last signal and until the server has taken
// it, then sends `signum` as the bit `index` of the character, counted
// from its first; index 0 begins the next character. A SIGUSR2 may go out
// while the SIGUSR1 before it is still pending: the kernel delivers the
// lower signal first, so the two arrive in order, and the look before the
// next signal sees both taken. What the server lost of the character is
// sent again first, as the word shows it; without the word, a client that
// may be sender 0 and stalled in the middle of a character (its echo
// blocked, a stop, a loaded machine) waits until the server has surely
// dropped what it had of it, and sends it again from its first signal.
// Every wait watches the server: CLIENT_ENDED within a second of its end,
// CLIENT_NOT_A_SERVER once it no longer catches both signals.
[[nodiscard]] t_client_result link_send(t_server_link *link, int index, int signum);

// Waits out the pause after the last signal and until the server has taken
// it, and with the word has completed the last character, then closes the
// link: on CLIENT_OK every signal has reached the server.
[[nodiscard]] t_client_result link_close(t_server_link *link);

#endif
