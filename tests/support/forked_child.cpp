#include "forked_child.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

void end_with_parent(pid_t parent)
{
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	// The first process of a new pid namespace sees its parent as 0.
	pid_t now = getppid();
	if (now != parent && now != 0)
		_exit(127);
}

void end_child(pid_t pid)
{
	if (pid <= 0)
		return;
	kill(pid, SIGKILL);
	waitpid(pid, nullptr, 0);
}

// Whether the child `pid` ended within `limit`; it is left to be reaped.
static bool ended_within(pid_t pid, std::chrono::seconds limit)
{
	int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
	if (pidfd == -1)
		return false;
	pollfd ready = {pidfd, POLLIN, 0};
	int limit_ms = static_cast<int>(limit.count() * 1000);
	int got;
	while ((got = poll(&ready, 1, limit_ms)) == -1 && errno == EINTR)
		;
	close(pidfd);
	return got == 1;
}

std::optional<int> wait_status_within(pid_t pid, std::chrono::seconds limit, rusage *used)
{
	bool ended = ended_within(pid, limit);
	int raw = 0;
	if (!ended)
		kill(pid, SIGKILL);
	wait4(pid, &raw, 0, used);
	if (!ended)
		return std::nullopt;
	return raw;
}

int reap_within(pid_t pid, std::chrono::seconds limit, rusage *used)
{
	std::optional<int> raw = wait_status_within(pid, limit, used);
	if (!raw)
		return -1;
	return WIFEXITED(*raw) ? WEXITSTATUS(*raw) : 128 + WTERMSIG(*raw);
}

std::string ending_of(std::optional<int> status)
{
	if (!status)
		return "outlived the limit";
	if (WIFEXITED(*status))
		return "exited with " + std::to_string(WEXITSTATUS(*status));
	return "killed by signal " + std::to_string(WTERMSIG(*status));
}

ForkedChild::ForkedChild(const std::function<int()> &body)
{
	pid_t parent = getpid();
	pid_ = fork();
	if (pid_ == 0) {
		end_with_parent(parent);
		_exit(body());
	}
}

int ForkedChild::wait(std::chrono::seconds limit)
{
	if (pid_ <= 0)
		return -1;
	int status = reap_within(pid_, limit);
	pid_ = -1;
	return status;
}

void ForkedChild::end()
{
	end_child(pid_);
	pid_ = -1;
}

std::unique_ptr<ForkedChild> waiting_after(const std::function<bool()> &setup)
{
	int ready[2];
	if (pipe(ready) == -1)
		return nullptr;
	auto child = std::make_unique<ForkedChild>([&]() -> int {
		if (!setup())
			return 1;
		(void)!write(ready[1], "x", 1);
		for (;;)
			pause();
	});
	close(ready[1]);
	// A byte says that setup held; the end of the pipe, that the child
	// ended without it or was never there.
	char said;
	bool set_up = read(ready[0], &said, 1) == 1;
	close(ready[0]);
	return set_up ? std::move(child) : nullptr;
}

} // namespace support
