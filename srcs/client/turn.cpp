#include "turn.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Owned by this user, and no one else may write to it or look into it.
static bool is_private(int fd, mode_t type)
{
	struct stat st;

	if (fstat(fd, &st) == -1)
		return false;
	return (st.st_mode & S_IFMT) == type && st.st_uid == geteuid()
	       && (st.st_mode & 077) == 0;
}

// Keeps fd only if it is private. The check is made on the opened
// descriptor, so the path cannot be swapped in between.
static int private_or_closed(int fd, mode_t type)
{
	if (fd == -1 || is_private(fd, type))
		return fd;
	close(fd);
	errno = EACCES;
	return -1;
}

static int open_private_directory(const char *path, int flags)
{
	return private_or_closed(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags),
	                         S_IFDIR);
}

int open_turn_directory(const char *runtime_dir, const char *tmp_dir)
{
	if (runtime_dir != nullptr && *runtime_dir != '\0') {
		int fd = open_private_directory(runtime_dir, 0);
		if (fd != -1)
			return fd;
	}
	std::string path = std::string(tmp_dir) + "/tarnel-"
	                   + std::to_string(geteuid());
	if (mkdir(path.c_str(), 0700) == -1 && errno != EEXIST)
		return -1;
	return open_private_directory(path.c_str(), O_NOFOLLOW);
}

int take_turn(int dir_fd, int server_pid)
{
	std::string name = "server-" + std::to_string(server_pid) + ".turn";
	int fd = private_or_closed(openat(dir_fd, name.c_str(),
	                                  O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600),
	                           S_IFREG);

	if (fd == -1)
		return -1;
	int locked;
	while ((locked = flock(fd, LOCK_EX)) == -1 && errno == EINTR)
		;
	if (locked == -1) {
		int saved = errno;
		close(fd);
		errno = saved;
		return -1;
	}
	return fd;
}
