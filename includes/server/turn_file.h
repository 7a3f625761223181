#ifndef SERVER_TURN_FILE_H
#define SERVER_TURN_FILE_H

#include "server/server_piece.h"
#include "turn.h"

// The server's side of the turn (turn.h): makes its turn file, sized to
// the layout and sealed at that size, so that no client can shrink it
// under the handlers' feet, writes its magic and version, and maps it for
// the server's handlers to keep their word in. The file stays open for the
// server's life and is never written by a system call.
//
// nullptr with errno set where that cannot be had whole. Where the file
// itself could be made it is kept, empty: clients still take their turns
// by it, and pace themselves on clocks, as for an earlier release's
// server. Where not, clients find no turn file and take the process for a
// receiver of another make.
[[nodiscard]] t_turn_file *hold_turn(void);

#endif
