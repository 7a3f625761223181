#ifndef TURN_H
#define TURN_H

#include <sys/mman.h>

#include <string>

#include "channel.h"

// Clients sending to the same server take turns, since the bits of two
// senders at once would mix. The turn belongs to the server: it is an
// exclusive flock on the server's turn file, an unnamed file (a memfd)
// that the server holds open for its life, and that a client opens through
// /proc/<pid>/fd/, as only the server's owner and root may: the very users
// who may signal it. So no other user can take it, hold it or block it.
// Each mount of /proc leads to the same file, so every client that sees
// the server through any /proc takes the same turn. The kernel releases it
// however the client ends, and it leaves nothing behind. A receiver that
// holds no turn file (one of another make) has its /proc/<pid>/environ
// locked instead, which only its owner and root may open too; but each
// mount of /proc shows that as a file of its own, so there only the
// clients that see it through the same /proc share a turn.

// The client's, declared in client/server_link.h and client/client_result.h:
// the server, which only holds the file, sees neither.
typedef struct s_server_link t_server_link;
typedef struct s_client_result t_client_result;

// The name of the server's turn file.
inline constexpr char TURN_FILE_NAME[] = "tarnel-turn";

// The server's side: makes its turn file, which it holds open for its life
// and never writes. -1 with errno set where it cannot, and its clients then
// lock its environ.
[[nodiscard]] inline int hold_turn(void)
{
	return memfd_create(TURN_FILE_NAME, MFD_CLOEXEC);
}

// The turn file as the server's /proc/<pid>/fd/ shows it: the kernel names
// an unnamed file "/memfd:<name> (deleted)".
[[nodiscard]] inline std::string turn_file_link(void)
{
	return std::string("/memfd:") + TURN_FILE_NAME + " (deleted)";
}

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
} t_turn;

// Finds in /proc the file whose lock is the turn of the server that /proc
// names `proc_pid`: its turn file among its descriptors, or its environ
// where the descriptors can be read and hold none. CLIENT_NO_TURN where
// they cannot be read, *path then the folder that could not be.
[[nodiscard]] t_client_result turn_path(int proc_pid, std::string *path);

// Waits until the turn of the link's server is free and takes it, looking
// at the server between tries. When the wait has lasted TURN_NOTICE_NS,
// `waiting` is called once. On CLIENT_OK turn->fd holds the turn until it
// is closed. CLIENT_ENDED (ESRCH) when the server has ended (gone, or a
// zombie) meanwhile; CLIENT_NO_TURN with EREMOTE when /proc does not show
// the server, else with why turn->file could not be opened or locked.
[[nodiscard]] t_client_result take_turn(const t_server_link *link, t_turn *turn,
                                        void (*waiting)(int server_pid));

#endif
