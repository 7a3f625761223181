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
		value.remove_prefix(
			std::min(value.find_first_not_of(" \t"), value.size()));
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

bool parse_process_state(const char *record, size_t size, t_process_state *state) noexcept
{
	std::string_view text(record, size);
	std::string_view letter = field(text, "State");
	uint64_t thread = 0;
	uint64_t shared = 0;

	if (letter.empty() || !parse_mask(field(text, "SigPnd"), &thread)
	    || !parse_mask(field(text, "ShdPnd"), &shared)
	    || !parse_mask(field(text, "SigBlk"), &state->blocked)
	    || !parse_mask(field(text, "SigCgt"), &state->caught))
		return false;
	state->state = letter[0];
	state->pending = thread | shared;
	return true;
}

t_client_result read_process_state(int fd, t_process_state *state) noexcept
{
	// The record is about 1.5 KiB; the fields needed come in its first half.
	char record[4096];
	ssize_t got = pread(fd, record, sizeof record, 0);

	if (got == -1)
		return because(errno == ESRCH ? CLIENT_ENDED : CLIENT_UNWATCHED);
	if (!parse_process_state(record, static_cast<size_t>(got), state))
		return result_of(CLIENT_UNWATCHED, EINVAL);
	return CLIENT_DONE;
}

// The start of the file at `path`, as far as it fits `size`; CLIENT_UNWATCHED
// when it cannot be read.
static t_client_result read_start(const char *path, char *record, size_t size,
                                  std::string_view *text)
{
	int fd = open(path, O_RDONLY | O_CLOEXEC);

	if (fd == -1)
		return because(CLIENT_UNWATCHED);
	ssize_t got = pread(fd, record, size, 0);
	t_client_result read = got == -1 ? because(CLIENT_UNWATCHED) : CLIENT_DONE;
	close(fd);
	*text = std::string_view(record, got == -1 ? 0 : static_cast<size_t>(got));
	return read;
}

// The NSpid line lists the process's id in each pid namespace from that
// of /proc down to its own, so in its own namespace's /proc it holds one
// id; a kernel before 4.1 prints no such line, and Pid alone tells.
t_client_result proc_is_own(void)
{
	char record[4096];
	std::string_view text;
	t_client_result read = read_start(OWN_STATUS, record, sizeof record, &text);

	if (read.kind != CLIENT_OK)
		return read;
	std::string own = std::to_string(getpid());
	std::string_view ids = field(text, "NSpid");
	if (field(text, "Pid") == own && (ids.empty() || ids == own))
		return CLIENT_DONE;
	return result_of(CLIENT_UNWATCHED, EREMOTE);
}

// The kernel writes a pidfd's Pid line in the pid namespace of the /proc
// it is read through.
t_client_result proc_pid_of(int handle, int *pid)
{
	char record[256];
	std::string path = handle_info(handle);
	std::string_view text;
	t_client_result read = read_start(path.c_str(), record, sizeof record, &text);

	*pid = 0;
	if (read.kind != CLIENT_OK)
		return read;
	std::string_view line = field(text, "Pid");
	if (line.empty())
		return result_of(CLIENT_UNWATCHED, EINVAL);
	if (line == "-1")
		return SERVER_GONE;
	if (line == "0")
		return result_of(CLIENT_UNWATCHED, EREMOTE);
	*pid = static_cast<int>(strtol(std::string(line).c_str(), nullptr, 10));
	return CLIENT_DONE;
}

bool in_own_pid_namespace(int pid)
{
	struct stat own;
	struct stat its;

	return stat("/proc/self/ns/pid", &own) == 0
	       && stat(proc_entry(pid, "ns/pid").c_str(), &its) == 0
	       && own.st_dev == its.st_dev && own.st_ino == its.st_ino;
}
