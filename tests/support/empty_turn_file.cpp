// Preloaded into the server by the tests (LD_PRELOAD): the server cannot
// size its turn file, and so keeps it empty, as an earlier release's
// server did; its clients then take turns by it without its word.

#include <errno.h>
#include <sys/types.h>

extern "C" int ftruncate(int, off_t)
{
	errno = ENOSPC;
	return -1;
}
