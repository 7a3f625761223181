#include "client/process_state.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

// The value of the line "<name>:<blanks><value>", or an empty view. None
// of the fields read here is the record's first line.
static std::string_view field(std::string_view record, std::string_view name)
{
	for (size_t at = record.find(name); at != std::string_view::npos;
	     at = record.find(name, at + 1)) {
		size_t end = at + name.size();
		if (at == 0 || record[at - 1] != '\n' || record.substr(end, 1) != ":")
			continue;
		std::string_view value = record.substr(end + 1);
		value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
		return value.substr(0, value.find('\n'));
	}
	return {};
}

static int hex_digit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return -1;
}

// A mask of 16 hexadecimal digits, as the kernel prints every one.
static bool parse_mask(std::string_view text, uint64_t *mask)
{
	if (text.size() != 16)
		return false;
	*mask = 0;
	for (char c : text) {
		int digit = hex_digit(c);
		if (digit == -1)
			return false;
		*mask = *mask << 4 | static_cast<uint64_t>(digit);
	}
	return true;
}

bool parse_process_state(const char *record, size_t size,
                         t_process_state *state) noexcept
{
	std::string_view text(record, size);
	std::string_view letter = field(text, "State");
	uint64_t thread = 0;
	uint64_t shared = 0;

	if (letter.empty() || !parse_mask(field(text, "SigPnd"), &thread)
	    || !parse_mask(field(text, "ShdPnd"), &shared)
	    || !parse_mask(field(text, "SigCgt"), &state->caught))
		return false;
	state->state = letter[0];
	state->pending = thread | shared;
	return true;
}

bool read_process_state(int fd, t_process_state *state) noexcept
{
	// The record is about 1.5 KiB; the fields needed come in its first half.
	char record[4096];
	ssize_t got = pread(fd, record, sizeof record, 0);

	if (got == -1)
		return false;
	if (!parse_process_state(record, static_cast<size_t>(got), state)) {
		errno = EINVAL;
		return false;
	}
	return true;
}

void close_keeping_errno(int fd) noexcept
{
	int saved = errno;

	close(fd);
	errno = saved;
}

// The start of the file at `path` into `record`: its size, or -1 with errno
// set.
static ssize_t read_start(const char *path, char *record, size_t size)
{
	int fd = open(path, O_RDONLY | O_CLOEXEC);

	if (fd == -1)
		return -1;
	ssize_t got = pread(fd, record, size, 0);
	close_keeping_errno(fd);
	return got;
}

// The NSpid line lists the process's id in each pid namespace from that
// of /proc down to its own, so in its own namespace's /proc it holds one
// id; a kernel before 4.1 prints no such line, and Pid alone tells.
bool proc_is_own(void)
{
	char record[4096];
	ssize_t got = read_start("/proc/self/status", record, sizeof record);

	if (got == -1)
		return false;
	std::string_view text(record, static_cast<size_t>(got));
	std::string own = std::to_string(getpid());
	std::string_view ids = field(text, "NSpid");
	if (field(text, "Pid") == own && (ids.empty() || ids == own))
		return true;
	errno = EREMOTE;
	return false;
}

// The kernel writes a pidfd's Pid line in the pid namespace of the /proc
// it is read through.
int proc_pid_of(int handle)
{
	char record[256];
	std::string path = "/proc/self/fdinfo/" + std::to_string(handle);
	ssize_t got = read_start(path.c_str(), record, sizeof record);

	if (got == -1)
		return -1;
	std::string_view pid = field(std::string_view(record, static_cast<size_t>(got)), "Pid");
	if (pid.empty() || pid == "-1") {
		errno = pid.empty() ? EINVAL : ESRCH;
		return -1;
	}
	if (pid == "0")
		errno = EREMOTE;
	return static_cast<int>(strtol(std::string(pid).c_str(), nullptr, 10));
}

bool in_own_pid_namespace(int pid)
{
	struct stat own;
	struct stat its;

	return stat("/proc/self/ns/pid", &own) == 0
	       && stat(proc_entry(pid, "ns/pid").c_str(), &its) == 0
	       && own.st_dev == its.st_dev && own.st_ino == its.st_ino;
}
