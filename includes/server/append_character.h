#ifndef APPEND_CHARACTER_H
#define APPEND_CHARACTER_H

#include "server/server_piece.h"

// The server's text with the character c joined to its end (a NUL adds
// nothing). `text` is handed over and may be none. When memory runs out
// the result is `text` as it was, so a failed join loses only c; the next
// character that can be joined is kept again.
[[nodiscard]] char *append_character(char *text, char c);

#endif
