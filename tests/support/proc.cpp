#include "proc.h"

#include "client/process_state.h"
#include "turn.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace programs {

pid_t own_namespace_pid(pid_t pid)
{
	std::ifstream status(proc_entry(pid, "status"));
	std::string line;
	while (std::getline(status, line))
		if (line.starts_with("NSpid:"))
			return std::stoi(line.substr(line.find_last_of(" \t") + 1));
	return pid;
}

// What /proc shows of `pid`, where it can be read.
static std::optional<t_process_state> state_of(pid_t pid)
{
	int fd = open(proc_entry(pid, "status").c_str(), O_RDONLY | O_CLOEXEC);
	t_process_state state;
	bool read = fd != -1 && read_process_state(fd, &state);
	if (fd != -1)
		close(fd);
	return read ? std::optional(state) : std::nullopt;
}

bool stopped_with_pending(pid_t pid, uint64_t pending)
{
	std::optional<t_process_state> state = state_of(pid);
	return state && is_stopped(&*state) && (state->pending & USER_SIGNALS) == pending;
}

bool is_stopped_process(pid_t pid)
{
	std::optional<t_process_state> state = state_of(pid);
	return state && is_stopped(&*state);
}

bool has_turn_open(pid_t pid)
{
	std::error_code none;
	for (const auto &fd : std::filesystem::directory_iterator(proc_entry(pid, "fd"), none)) {
		std::filesystem::path target = std::filesystem::read_symlink(fd, none);
		if (target.filename().string().starts_with(std::string("memfd:") + TURN_FILE_NAME))
			return true;
	}
	return false;
}

} // namespace programs
