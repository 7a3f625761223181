#include "turn.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "process_state.h"
#include "tarnel.h"

// How often a client that waits for its turn tries again in its first
// second, before it says that it waits and blocks.
static constexpr long kRetryNs = 10'000'000;

static int closed(int fd)
{
	int saved = errno;

	close(fd);
	errno = saved;
	return -1;
}

static bool lock(int fd, int how)
{
	int locked;

	while ((locked = flock(fd, how)) == -1 && errno == EINTR)
		;
	return locked == 0;
}

int take_turn(int server_pid, void (*waiting)(int server_pid))
{
	int fd = open(proc_entry(server_pid, "environ").c_str(), O_RDONLY | O_CLOEXEC);
	long notice = monotonic_ns() + SECOND_NS;

	if (fd == -1)
		return -1;
	while (!lock(fd, LOCK_EX | LOCK_NB)) {
		if (errno != EWOULDBLOCK)
			return closed(fd);
		if (monotonic_ns() >= notice) {
			waiting(server_pid);
			return lock(fd, LOCK_EX) ? fd : closed(fd);
		}
		struct timespec retry = {0, kRetryNs};
		nanosleep(&retry, nullptr);
	}
	return fd;
}
