#ifndef TURN_H
#define TURN_H

// Clients sending to the same server take turns, since signals of one kind
// sent at the same time merge. A turn is an exclusive flock on a file named
// after the server's process id, in a directory only this user can write,
// so no other user can take or block it. The kernel releases it however
// the client ends, and the file left behind blocks no one.

// The directory of this user's turns: `runtime_dir` when it is given and is
// a directory of this user's that no one else may enter, else the
// directory "tarnel-<uid>" in `tmp_dir`, created if need be and refused
// unless it is such a directory itself (a symbolic link is refused).
// Returns a descriptor, or -1 with errno set.
[[nodiscard]] int open_turn_directory(const char *runtime_dir,
                                      const char *tmp_dir);

// Waits until the turn for `server_pid` is free and takes it. Returns the
// descriptor that holds it (the turn lasts while it stays open), or -1
// with errno set.
[[nodiscard]] int take_turn(int dir_fd, int server_pid);

#endif
