#ifndef SENDER_TABLE_H
#define SENDER_TABLE_H

#include <stdint.h>
#include <sys/types.h>

#include <atomic>

#include "channel.h"
#include "server/server_piece.h"
#include "turn.h"

// Each sender's bits are assembled apart from every other sender's, keyed
// by its process id, so a sender that stops halfway through a character
// cannot put the next sender's characters out of step.
//
// The kernel names a sender outside the server's pid namespace 0: every
// such sender is sender 0, and none of them can be looked up. So a partial
// character of sender 0 is dropped once no bit has come from 0 for
// SENDER_QUIET_NS, and that of a sender with an id once that process is
// gone. A new process given a gone sender's id before the next sweep takes
// over its partial character.
//
// What the table holds of sender 0 is shown in the server's turn file as it
// changes, a bit taken, a character completed, the slot given to another
// sender or dropped by a sweep, so that a client outside the namespace can
// tell what the server holds of its character.

inline constexpr int SENDER_SLOTS = 64;

// One sender partway through a character. A slot is free whenever its
// count is 0: the first bit of a character takes it and the last gives it
// back, so only senders in the middle of a character hold one, and the
// count never reaches CHARACTER_BITS.
typedef struct s_sender {
	std::atomic<pid_t> pid;
	std::atomic<uint32_t> count_bits; // bits received of this character
	// The k-th bit received is bit CHARACTER_BITS - 1 - k.
	std::atomic<char> character;
	std::atomic<uint32_t> last_bit; // the table's clock at its last bit
} t_sender;

static_assert(CHARACTER_BITS <= 8, "a character fits in a char");

// The table's clock at one sweep, on the monotonic clock's time.
typedef struct s_sweep_mark {
	int64_t at_ns;
	uint32_t clock;
} t_sweep_mark;

typedef struct s_sender_table {
	t_sender slots[SENDER_SLOTS];
	std::atomic<uint32_t> clock; // bits taken so far, modulo 2^32
	// The sweep's alone: the clock at its last sweeps, so that the bit
	// handlers never need the time.
	t_sweep_mark marks[SWEEP_MARKS];
	unsigned sweeps;
	// Where sender 0 is shown: the server's turn file, or nowhere while
	// none is set. Set before the handlers are installed.
	t_turn_file *shown;
} t_sender_table;

static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<char>::is_always_lock_free);

// Called from the signal handlers: one walk over the slots, no system call.
// `bit` is 1 or 0. True when it is the last bit of the sender's character,
// which *completed then holds. A new sender that finds every
// slot held takes the one whose partial character has waited longest, and
// that character is lost.
[[nodiscard]] bool sender_add_bit(t_sender_table *table, pid_t pid, int bit,
                                  char *completed) noexcept;

// Called every SWEEP_INTERVAL_NS or so, with the monotonic time `now_ns`:
// drops the partial character of every sender with an id for which
// gone(pid) holds, and that of sender 0 when a sweep at least
// SENDER_QUIET_NS ago had already seen its last bit; shows `now_ns` as the
// time of the last sweep. The server calls it
// from a handler that neither bit handler interrupts and that interrupts
// neither, so that a handler never finds a slot half cleared.
void sender_sweep(t_sender_table *table, int64_t now_ns, bool (*gone)(pid_t pid));

#endif
