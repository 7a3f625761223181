#include "turn.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "channel.h"
#include "client/process_state.h"
#include "client/server_link.h"

static bool try_lock(int fd)
{
	int locked;

	while ((locked = flock(fd, LOCK_EX | LOCK_NB)) == -1 && errno == EINTR)
		;
	return locked == 0;
}

// The folder may be listed where its links may not be read (a client in a
// user namespace of its own): that is no receiver without a turn file.
t_client_result turn_path(int proc_pid, std::string *path)
{
	const std::string dir = proc_entry(proc_pid, "fd/");
	const std::string turn_file = turn_file_link();
	DIR *fds = opendir(dir.c_str());
	int unreadable = 0;

	*path = proc_entry(proc_pid, "fd");
	if (fds == nullptr)
		return because(CLIENT_NO_TURN);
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
			return CLIENT_DONE;
		}
	}
	closedir(fds);
	if (unreadable != 0)
		return result_of(CLIENT_NO_TURN, unreadable);
	*path = proc_entry(proc_pid, "environ");
	return result_of(CLIENT_NOT_OURS, 0);
}

// Locks `fd`, opened by the server's pid, once the turn is free: it is the
// server's file if the server is still there after it was opened.
static t_client_result lock_when_free(const t_server_link *link, int fd,
                                      void (*waiting)(int server_pid))
{
	int64_t notice = monotonic_ns() + TURN_NOTICE_NS;
	bool told = false;

	if (server_ended(link))
		return SERVER_GONE;
	while (!try_lock(fd)) {
		if (errno != EWOULDBLOCK)
			return because(CLIENT_NO_TURN);
		if (server_ended(link))
			return SERVER_GONE;
		if (!told && monotonic_ns() >= notice) {
			waiting(link->pid);
			told = true;
		}
		struct timespec retry = {.tv_sec = 0,
		                         .tv_nsec = static_cast<long>(told ? TURN_LATER_RETRY_NS : TURN_RETRY_NS)};
		nanosleep(&retry, nullptr);
	}
	return CLIENT_DONE;
}

// The server's word in its turn file, or none: an earlier release's
// server keeps the file empty, and a receiver's environ is no such file.
static const t_turn_file *word_in(int fd)
{
	struct stat file;

	if (fstat(fd, &file) == -1 || file.st_size < static_cast<off_t>(sizeof(t_turn_file)))
		return nullptr;
	void *mapped = mmap(nullptr, sizeof(t_turn_file), PROT_READ, MAP_SHARED, fd, 0);
	if (mapped == MAP_FAILED)
		return nullptr;
	const t_turn_file *word = static_cast<const t_turn_file *>(mapped);
	if (word->magic == TURN_MAGIC && word->version == TURN_VERSION)
		return word;
	munmap(mapped, sizeof(t_turn_file));
	return nullptr;
}

t_client_result take_turn(const t_server_link *link, bool any_receiver, t_turn *turn,
                          void (*waiting)(int server_pid))
{
	*turn = t_turn{};
	if (link->proc_pid <= 0)
		return result_of(CLIENT_NO_TURN, EREMOTE);
	t_client_result found = turn_path(link->proc_pid, &turn->file);
	if (found.kind != CLIENT_OK && !(found.kind == CLIENT_NOT_OURS && any_receiver))
		return found;
	int fd = open(turn->file.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd == -1)
		return because(CLIENT_NO_TURN);
	t_client_result taken = lock_when_free(link, fd, waiting);
	if (taken.kind != CLIENT_OK) {
		close(fd);
		return taken;
	}
	turn->fd = fd;
	if (found.kind == CLIENT_OK)
		turn->word = word_in(fd);
	return CLIENT_DONE;
}

void let_turn_go(t_turn *turn)
{
	if (turn->word != nullptr)
		munmap(const_cast<t_turn_file *>(turn->word), sizeof(t_turn_file));
	if (turn->fd != -1)
		close(turn->fd);
	*turn = t_turn{};
}
