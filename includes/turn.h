#ifndef TURN_H
#define TURN_H

#include <stdint.h>

#include <atomic>
#include <string>

#include "channel.h"

// Clients sending to the same server take turns, since the bits of two
// senders at once would mix. The turn belongs to the server: it is a lock
// on the server's turn file, an unnamed file (a memfd) that the server
// holds open for its life, and that a client opens through
// /proc/<pid>/fd/, as only the server's owner and root may: the very users
// who may signal it. So no other user can take it, hold it or block it.
// Each mount of /proc leads to the same file, so every client that sees
// the server through any /proc takes the same turn. The kernel releases it
// however the client ends, and it leaves nothing behind.
//
// The file also carries the server's word: that it is a server of this
// system, and what it holds of sender 0, the sender that stands for every
// process outside its pid namespace, which /proc cannot show. The server's
// signal handlers keep it through a shared mapping, with no system call.
// It carries no text: the text travels only as signals.

// The client's, declared in client/server_link.h and client/client_result.h:
// the server, which only holds the file, sees neither.
typedef struct s_server_link t_server_link;
typedef struct s_client_result t_client_result;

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
// 32-bit client reads a 64-bit server's file; one process writes each of
// the server's fields, and a client reads them once the server's handlers
// are not running (its /proc status shows none of the user signals pending
// or blocked).
inline constexpr uint32_t TURN_MAGIC = 0x6e726174; // "tarn", read little-endian
inline constexpr uint32_t TURN_VERSION = 1;

typedef struct s_turn_file {
	uint32_t magic;
	uint32_t version;
	std::atomic<uint32_t> held_bits;    // of sender 0's character: 0 to 6
	std::atomic<uint32_t> completed;    // characters of sender 0, modulo 2^32
	std::atomic<int64_t> last_sweep_ns; // the monotonic time of the last sweep
} t_turn_file;

// Shared between processes, the atomics must need no lock.
static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);
static_assert(sizeof(t_turn_file) == 24);

// A client that waits for its turn tries again, and looks at the server,
// every TURN_RETRY_NS at first, when the turn most often comes; once it
// has waited TURN_NOTICE_NS it says so, and tries every
// TURN_LATER_RETRY_NS, so that many waiting clients cost the server little.
inline constexpr int64_t TURN_RETRY_NS = 10'000'000;
inline constexpr int64_t TURN_NOTICE_NS = SECOND_NS;
inline constexpr int64_t TURN_LATER_RETRY_NS = 50'000'000;

// A client's turn.
typedef struct s_turn {
	int fd = -1;      // holds the turn while it stays open; -1: none held
	std::string file; // the file locked, or the one that could not be had
	const t_turn_file *word = nullptr; // the server's word, where it keeps one
} t_turn;

// Finds in /proc the file whose lock is the turn of the server that /proc
// names `proc_pid`: its turn file among its descriptors. Where the
// descriptors can be read and hold none, the process is no server of this
// system: CLIENT_NOT_OURS, *path then its environ, whose lock is the turn
// of a receiver of another make. CLIENT_NO_TURN where they cannot be read,
// *path then the folder that could not be.
[[nodiscard]] t_client_result turn_path(int proc_pid, std::string *path);

// Waits until the turn of the link's server is free and takes it, looking
// at the server between tries; a receiver of another make is refused,
// CLIENT_NOT_OURS, unless `any_receiver`, and then its environ's lock is
// the turn. When the wait has lasted TURN_NOTICE_NS, `waiting` is called
// once. On CLIENT_OK turn->fd holds the turn until let_turn_go(), and
// turn->word is the server's word where its file keeps one. CLIENT_ENDED
// (ESRCH) when the server has ended (gone, or a zombie) meanwhile;
// CLIENT_NO_TURN with EREMOTE when /proc does not show the server, else
// with why turn->file could not be opened or locked.
[[nodiscard]] t_client_result take_turn(const t_server_link *link, bool any_receiver,
                                        t_turn *turn, void (*waiting)(int server_pid));

// Lets the turn go, and the word with it.
void let_turn_go(t_turn *turn);

#endif
