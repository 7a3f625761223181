#ifndef SENDER_TABLE_H
#define SENDER_TABLE_H

#include <stdint.h>
#include <sys/types.h>

#include <atomic>

// Each sender's bits are assembled apart from every other sender's, keyed
// by its process id, so a sender that stops halfway through a character
// cannot put the next sender's characters out of step.

inline constexpr int SENDER_SLOTS = 64;

// One sender partway through a character. A slot is free whenever its
// count is 0: the first bit of a character takes it and the seventh gives
// it back, so only senders in the middle of a character hold one, and the
// count never reaches 7.
typedef struct s_sender {
	std::atomic<pid_t> pid;
	std::atomic<uint32_t> count_bits; // bits received of this character
	std::atomic<char> character;      // the k-th bit received is bit 6 - k
	std::atomic<uint32_t> last_bit;   // the table's clock at its last bit
} t_sender;

typedef struct s_sender_table {
	t_sender slots[SENDER_SLOTS];
	std::atomic<uint32_t> clock; // bits taken so far, modulo 2^32
} t_sender_table;

static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<char>::is_always_lock_free);

// Called from the signal handlers: one walk over the slots, no system call.
// `bit` is 1 or 0. True when it is the seventh bit of the sender's
// character, which *completed then holds. A new sender that finds every
// slot held takes the one whose partial character has waited longest, and
// that character is lost.
[[nodiscard]] bool sender_add_bit(t_sender_table *table, pid_t pid, int bit,
                                  char *completed) noexcept;

// Whether any sender is partway through a character.
[[nodiscard]] bool sender_any_partial(const t_sender_table *table) noexcept;

// Drops the partial character of every sender for which gone(pid) holds.
// The caller blocks both signals around the call, so that a handler never
// finds a slot half cleared.
void sender_drop_gone(t_sender_table *table, bool (*gone)(pid_t pid));

#endif
