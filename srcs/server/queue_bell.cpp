#include "server/queue_bell.h"

#include <errno.h>
#include <stdint.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Blocking: the counter cannot come near its limit of 2^64 - 2 rings
// between two waits, so a ring never blocks, and a wait sleeps.
int bell_open(void)
{
	return eventfd(0, EFD_CLOEXEC);
}

void bell_ring(int bell) noexcept
{
	const uint64_t one = 1;
	int saved = errno;

	if (bell != -1)
		(void)!write(bell, &one, sizeof one);
	errno = saved;
}

void bell_wait(int bell) noexcept
{
	uint64_t rung;

	if (bell != -1)
		(void)!read(bell, &rung, sizeof rung);
}
