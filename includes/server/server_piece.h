#ifndef SERVER_PIECE_H
#define SERVER_PIECE_H

// Included by every header of the server's pieces, and so by tarnel.h.
// The client's pieces are compiled with CLIENT_PIECE defined, so that one
// that comes to include the server's record, queue or sender table does
// not build: only the client's page includes tarnel.h.
#ifdef CLIENT_PIECE
#error "a piece of the client includes a header of the server's"
#endif

#endif
