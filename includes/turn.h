#ifndef TURN_H
#define TURN_H

// Clients sending to the same server take turns, since the bits of two
// senders at once would mix. The turn belongs to the server: it is an
// exclusive flock on the server's own /proc/<pid>/environ, which only the
// server's owner and root may open, the very users who may signal it. So
// every client that can send to a server takes the same turn whatever its
// environment, and no other user can take it, hold it or block it. The
// kernel releases it however the client ends, and it leaves nothing
// behind: it is gone with the server.

// Waits until the turn for `server_pid` is free and takes it. When the
// wait has lasted a second, `waiting` is called once. Returns the
// descriptor that holds the turn, which lasts while it stays open, or -1
// with errno set when the turn cannot be had.
[[nodiscard]] int take_turn(int server_pid, void (*waiting)(int server_pid));

#endif
