#include "turn.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <string_view>

#include "process_state.h"
#include "server_link.h"
#include "tarnel.h"

// How often a client that waits for its turn tries again and looks at the
// server: often in its first second, when the turn most often comes, then
// less, so that many waiting clients cost the server little.
static constexpr int64_t kRetryNs = 10'000'000;
static constexpr int64_t kLaterRetryNs = 50'000'000;

static int closed(int fd)
{
	int saved = errno;

	close(fd);
	errno = saved;
	return -1;
}

static bool try_lock(int fd)
{
	int locked;

	while ((locked = flock(fd, LOCK_EX | LOCK_NB)) == -1 && errno == EINTR)
		;
	return locked == 0;
}

// The server's turn file among its open descriptors, as the kernel names
// an unnamed file: "/memfd:<name> (deleted)".
std::string turn_path(int server_pid)
{
	const std::string dir = proc_entry(server_pid, "fd/");
	const std::string turn_file = std::string("/memfd:") + TURN_FILE_NAME
	                              + " (deleted)";
	std::string found = proc_entry(server_pid, "environ");
	DIR *fds = opendir(dir.c_str());
	if (fds == nullptr)
		return found;
	for (dirent *entry; (entry = readdir(fds)) != nullptr;) {
		char target[64];
		ssize_t got = readlink((dir + entry->d_name).c_str(), target,
		                       sizeof target);
		if (got > 0
		    && std::string_view(target, static_cast<size_t>(got)) == turn_file) {
			found = dir + entry->d_name;
			break;
		}
	}
	closedir(fds);
	return found;
}

// A client stopped or blocked with the turn would otherwise keep the
// others waiting after the server is gone.
static bool server_ended(int server_pid, int record)
{
	t_process_state state;

	if (record == -1)
		return signal_server(server_pid, 0) == -1 && errno == ESRCH;
	if (!read_process_state(record, &state))
		return errno == ESRCH;
	return has_ended(&state);
}

int take_turn(int server_pid, int record, void (*waiting)(int server_pid))
{
	if (!proc_is_own())
		return -1;
	int fd = open(turn_path(server_pid).c_str(), O_RDONLY | O_CLOEXEC);
	int64_t notice = monotonic_ns() + SECOND_NS;
	bool told = false;

	if (fd == -1)
		return -1;
	while (!try_lock(fd)) {
		if (errno != EWOULDBLOCK)
			return closed(fd);
		if (server_ended(server_pid, record)) {
			errno = ESRCH;
			return closed(fd);
		}
		if (!told && monotonic_ns() >= notice) {
			waiting(server_pid);
			told = true;
		}
		struct timespec retry = {0, static_cast<long>(told ? kLaterRetryNs : kRetryNs)};
		nanosleep(&retry, nullptr);
	}
	return fd;
}
