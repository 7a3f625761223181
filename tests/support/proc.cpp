#include "proc.h"

#include "turn.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace programs {

namespace {

// What follows `field` on its line of the status record of `pid`, where
// it has that line.
std::optional<std::string> status_line(pid_t pid, std::string_view field)
{
	std::ifstream status(proc_entry(pid, "status"));
	std::string line;
	while (std::getline(status, line))
		if (line.starts_with(field))
			return line.substr(field.size());
	return std::nullopt;
}

} // namespace

std::vector<pid_t> processes_where(const std::function<bool(pid_t)> &chosen)
{
	std::vector<pid_t> pids;
	std::error_code none;
	for (const auto &entry : std::filesystem::directory_iterator("/proc", none)) {
		const std::string name = entry.path().filename();
		if (name.find_first_not_of("0123456789") != std::string::npos)
			continue;
		pid_t pid = std::stoi(name);
		if (chosen(pid))
			pids.push_back(pid);
	}
	return pids;
}

long status_field(pid_t pid, std::string_view field)
{
	std::optional<std::string> value = status_line(pid, field);
	return value ? std::stol(*value) : -1;
}

std::string name_of(pid_t pid)
{
	std::string name;
	std::getline(std::ifstream(proc_entry(pid, "comm")), name);
	return name;
}

// The last of the ids on the line, the innermost namespace's.
pid_t own_namespace_pid(pid_t pid)
{
	std::optional<std::string> ids = status_line(pid, "NSpid:");
	return ids ? std::stoi(ids->substr(ids->find_last_of(" \t") + 1)) : pid;
}

t_process_state state_of(pid_t pid)
{
	t_process_state state = {};
	int fd = open(proc_entry(pid, "status").c_str(), O_RDONLY | O_CLOEXEC);
	if (fd != -1 && read_process_state(fd, &state).kind != CLIENT_OK)
		state = {};
	if (fd != -1)
		close(fd);
	return state;
}

// A record that cannot be read shows state 0, which is no stop.
bool stopped_with_pending(pid_t pid, uint64_t pending)
{
	t_process_state state = state_of(pid);
	return is_stopped(&state) && (state.pending & USER_SIGNALS) == pending;
}

bool is_stopped_process(pid_t pid)
{
	t_process_state state = state_of(pid);
	return is_stopped(&state);
}

// Whether one of the descriptors of `pid` leads to `target`.
static bool has_open(pid_t pid, const std::string &target)
{
	std::error_code none;
	for (const auto &fd :
	     std::filesystem::directory_iterator(proc_entry(pid, "fd"), none)) {
		if (std::filesystem::read_symlink(fd, none) == target)
			return true;
	}
	return false;
}

bool has_turn_open(pid_t pid)
{
	return has_open(pid, turn_file_link());
}

bool has_process_handle_open(pid_t pid)
{
	return has_open(pid, "anon_inode:[pidfd]");
}

} // namespace programs
