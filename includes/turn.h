#ifndef TURN_H
#define TURN_H

// Clients sending to the same server take turns, since the bits of two
// senders at once would mix. The turn belongs to the server: it is an
// exclusive flock on the server's own /proc/<pid>/environ, which only the
// server's owner and root may open, the very users who may signal it. So
// no other user can take it, hold it or block it. The kernel releases it
// however the client ends, and it leaves nothing behind: it is gone with
// the server. Each mount of /proc shows the server's entry as a file of
// its own, so the clients that share a turn are those that see the server
// through the same /proc.

// Waits until the turn for `server_pid` is free and takes it. While it
// waits it looks at the server's open status record `record` (or, when
// that is -1, asks kill() whether the server is there) between tries, at
// least every 100 ms. When the wait has lasted a second, `waiting` is
// called once. Returns the descriptor that holds the turn, which lasts
// while it stays open, or -1 with errno set: ESRCH when the server has
// ended (gone, or a zombie) meanwhile, EREMOTE when /proc belongs to
// another pid namespace, else why the turn cannot be had.
[[nodiscard]] int take_turn(int server_pid, int record,
                            void (*waiting)(int server_pid));

#endif
