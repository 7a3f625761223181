#ifndef TURN_H
#define TURN_H

#include <string>

#include "client/server_link.h"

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

// The name of the server's turn file.
inline constexpr char TURN_FILE_NAME[] = "tarnel-turn";

// The file, in /proc, whose lock is the turn of the server that /proc
// names `proc_pid`: its turn file among its descriptors, or its environ
// where the descriptors can be read and hold none. False where they cannot
// be read, with errno set and *path the folder that could not be.
[[nodiscard]] bool turn_path(int proc_pid, std::string *path);

// Waits until the turn of the link's server is free and takes it. While it
// waits it looks at the server between tries, at least every 100 ms. When
// the wait has lasted a second, `waiting` is called once. Returns the
// descriptor that holds the turn, which lasts while it stays open, or -1
// with errno set and *tried the file it could not open or lock: ESRCH when
// the server has ended (gone, or a zombie) meanwhile, EREMOTE when /proc
// does not show the server, else why the turn cannot be had.
[[nodiscard]] int take_turn(const t_server_link *link, std::string *tried,
                            void (*waiting)(int server_pid));

#endif
