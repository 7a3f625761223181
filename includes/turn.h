#ifndef TURN_H
#define TURN_H

#include <stdint.h>

#include <atomic>
#include <string>

// Clients sending to the same server take turns, since the bits of two
// senders at once would mix. The turn belongs to the server: it is taken
// through the server's turn file, an unnamed file (a memfd) that the
// server holds open for its life, and that a client opens through
// /proc/<pid>/fd/, as only the server's owner and root may: the very users
// who may signal it. So no other user can take it, hold it or block it.
// Each mount of /proc leads to the same file, so every client that sees
// the server through any /proc takes the same turn. Its locks go with the
// client however it ends, and the file leaves nothing behind.
//
// The file also carries the server's word: that it is a server of this
// system, and what it holds of sender 0, the sender that stands for every
// process outside its pid namespace, which /proc cannot show. The server's
// signal handlers keep it through a shared mapping, with no system call.
// It carries no text: the text travels only as signals. How clients take
// turns by it is theirs (client/take_turn.h); the server only makes it.

// The name of the server's turn file.
inline constexpr char TURN_FILE_NAME[] = "tarnel-turn";

// The turn file as the server's /proc/<pid>/fd/ shows it: the kernel names
// an unnamed file "/memfd:<name> (deleted)".
[[nodiscard]] inline std::string turn_file_link(void)
{
	return std::string("/memfd:") + TURN_FILE_NAME + " (deleted)";
}

// The turn file's layout. The server writes `magic` and `version` before
// any client can find the file; an earlier release's server held it empty.
// Every field has the same size and place on every processor, so that a
// 32-bit client reads a 64-bit server's file. The server alone writes its
// word, and a client reads it once the server's handlers are not running
// (its /proc status shows none of the user signals pending or blocked);
// the clients alone write their queue.
inline constexpr uint32_t TURN_MAGIC = 0x6e726174; // "tarn", read little-endian
inline constexpr uint32_t TURN_VERSION = 1;

// The clients' queue keeps the state of this many tickets at once.
inline constexpr uint32_t TURN_SLOTS = 256;

typedef struct s_turn_slot {
	std::atomic<uint32_t> claim; // what became of the ticket using the slot
	std::atomic<uint32_t> beat;  // counted up by its client while it waits
} t_turn_slot;

typedef struct s_turn_file {
	uint32_t magic;
	uint32_t version;
	// The server's word.
	std::atomic<uint32_t> held_bits;    // of sender 0's character: 0 to 6
	std::atomic<uint32_t> completed;    // characters of sender 0, modulo 2^32
	std::atomic<int64_t> last_sweep_ns; // the monotonic time of the last sweep
	// The clients' queue for the turn.
	std::atomic<uint32_t> next_ticket; // the ticket the next client draws
	std::atomic<uint32_t> head;        // the ticket that took the turn last
	t_turn_slot slots[TURN_SLOTS];     // ticket t's is slots[t % TURN_SLOTS]
} t_turn_file;

// Shared between processes, the atomics must need no lock.
static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);
static_assert(sizeof(t_turn_file) == 32 + 8 * TURN_SLOTS);

#endif
