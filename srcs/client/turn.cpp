#include "turn.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <string_view>

#include "client/process_state.h"
#include "channel.h"

// How often a client that waits for its turn tries again and looks at the
// server: often in its first second, when the turn most often comes, then
// less, so that many waiting clients cost the server little.
static constexpr int64_t kRetryNs = 10'000'000;
static constexpr int64_t kLaterRetryNs = 50'000'000;

static int closed(int fd)
{
	close_keeping_errno(fd);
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
// an unnamed file: "/memfd:<name> (deleted)". The folder may be listed
// where its links may not be read (a client in a user namespace of its
// own): that is no receiver without a turn file.
bool turn_path(int proc_pid, std::string *path)
{
	const std::string dir = proc_entry(proc_pid, "fd/");
	const std::string turn_file = std::string("/memfd:") + TURN_FILE_NAME
	                              + " (deleted)";
	DIR *fds = opendir(dir.c_str());
	int unreadable = 0;

	*path = proc_entry(proc_pid, "fd");
	if (fds == nullptr)
		return false;
	for (dirent *entry; (entry = readdir(fds)) != nullptr;) {
		char target[64];
		ssize_t got = readlink((dir + entry->d_name).c_str(), target,
		                       sizeof target);
		if (got == -1 && errno != ENOENT && errno != EINVAL)
			unreadable = errno;
		if (got > 0
		    && std::string_view(target, static_cast<size_t>(got)) == turn_file) {
			*path = dir + entry->d_name;
			closedir(fds);
			return true;
		}
	}
	closedir(fds);
	errno = unreadable;
	if (unreadable != 0)
		return false;
	*path = proc_entry(proc_pid, "environ");
	return true;
}

int take_turn(const t_server_link *link, std::string *tried,
              void (*waiting)(int server_pid))
{
	if (link->proc_pid <= 0) {
		errno = EREMOTE;
		return -1;
	}
	if (!turn_path(link->proc_pid, tried))
		return -1;
	int fd = open(tried->c_str(), O_RDONLY | O_CLOEXEC);
	int64_t notice = monotonic_ns() + SECOND_NS;
	bool told = false;

	if (fd == -1)
		return -1;
	// Opened by its pid: it is the server's if the server is still there.
	if (server_ended(link)) {
		errno = ESRCH;
		return closed(fd);
	}
	while (!try_lock(fd)) {
		if (errno != EWOULDBLOCK)
			return closed(fd);
		if (server_ended(link)) {
			errno = ESRCH;
			return closed(fd);
		}
		if (!told && monotonic_ns() >= notice) {
			waiting(link->pid);
			told = true;
		}
		struct timespec retry = {0, static_cast<long>(told ? kLaterRetryNs : kRetryNs)};
		nanosleep(&retry, nullptr);
	}
	return fd;
}
