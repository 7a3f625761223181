#ifndef TAKE_TURN_H
#define TAKE_TURN_H

#include <stdint.h>

#include <string>

#include "channel.h"
#include "client/client_result.h"
#include "client/server_link.h"
#include "turn.h"

// How a client takes the turn of its server (turn.h). Clients of a server
// of this system queue in the order they come: each draws a ticket from
// the turn file's counter, locks a byte of the file that is its own (an
// open file description's lock, which goes with the client however it
// ends), and waits in the kernel for the byte of the ticket before it to
// be let go, so that the turn passes on the moment its holder ends. The
// ticket is drawn behind a door, a byte every client locks while it draws
// and locks its own, so that every ticket before it has its byte locked:
// a free byte is a ticket done, or a client gone. A client that waits
// counts up its beat as it goes; the one behind it passes over a ticket
// whose beat has stood still for TURN_STALE_BEATS of its own (a client
// stopped while it waits), and that client, once it goes on, draws a
// ticket anew. The turn's holder is never passed over.
//
// A client also takes the exclusive flock an earlier release's clients
// took, once the queue gives it the turn, so that they and it never send
// at once; that of an earlier release's server, whose turn file is empty,
// and that of a receiver of another make, its /proc/<pid>/environ, are
// the turn, waited for as an earlier release's client did, trying again
// every TURN_RETRY_NS, then every TURN_LATER_RETRY_NS.
//
// Every wait watches the server at least every TURN_BEAT_NS, and says
// once, after TURN_NOTICE_NS, that it waits.

inline constexpr int64_t TURN_BEAT_NS = 100'000'000;
inline constexpr int TURN_STALE_BEATS = 5;
inline constexpr int64_t TURN_NOTICE_NS = SECOND_NS;
inline constexpr int64_t TURN_RETRY_NS = 10'000'000;
inline constexpr int64_t TURN_LATER_RETRY_NS = 50'000'000;

// A client's turn.
typedef struct s_turn {
	int fd = -1;                 // holds the turn while it stays open; -1: none held
	std::string file;            // the file locked, or the one that could not be had
	t_turn_file *word = nullptr; // the server's word and queue, where it keeps them
} t_turn;

// Finds in /proc the file whose lock is the turn of the server that /proc
// names `proc_pid`: its turn file among its descriptors. Where the
// descriptors can be read and hold none, the process is no server of this
// system: CLIENT_NOT_OURS, *path then its environ, whose lock is the turn
// of a receiver of another make. CLIENT_NO_TURN where they cannot be read,
// *path then the folder that could not be.
[[nodiscard]] t_client_result turn_path(int proc_pid, std::string *path);

// Waits until the turn of `server` comes and takes it; a receiver
// of another make is refused, CLIENT_NOT_OURS, unless `any_receiver`. When
// the wait has lasted TURN_NOTICE_NS, `waiting` is called once. On
// CLIENT_OK turn->fd holds the turn until let_turn_go(), and turn->word is
// the server's word where its file keeps one. CLIENT_ENDED (ESRCH) when
// the server has ended (gone, or a zombie) meanwhile; CLIENT_NO_TURN with
// EREMOTE when /proc does not show the server, else with why turn->file
// could not be opened or locked.
[[nodiscard]] t_client_result take_turn(const t_server *server, bool any_receiver,
                                        t_turn *turn, void (*waiting)(int server_pid));

// Lets the turn go, and the word with it.
void let_turn_go(t_turn *turn);

#endif
