#ifndef FORKED_CHILD_H
#define FORKED_CHILD_H

// Child processes of a test end with the test, whatever its assertions do:
// a ForkedChild kills and reaps its child when it goes, on every path out
// of the test, and every child asks the kernel to kill it should the test
// process die first (a crash, or CTest's timeout). A child left behind
// would keep CTest's output pipe open, and CTest would wait for it for
// ever.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace support {

// Called in a child just after fork(), or just before exec(): the child is
// killed when `parent`, the test process, ends; if it has already ended,
// the child ends at once.
void end_with_parent(pid_t parent);

// Kills `pid`, a child of this process, and reaps it; nothing for a pid
// that is not one (0 or less).
void end_child(pid_t pid);

// Waits at most `limit` for the child `pid` to end by itself, kills it
// if it has not, and reaps it, filling `used` when given. Returns its wait
// status as waitpid() gives it, or none when it had to be killed.
std::optional<int> wait_status_within(pid_t pid, std::chrono::seconds limit,
                                      rusage *used = nullptr);

// As wait_status_within(), but returns the status as a shell shows it: its
// exit status, 128 + the signal that ended it, or -1 when it had to be
// killed. A death by a signal and an exit with 128 + its number read alike.
int reap_within(pid_t pid, std::chrono::seconds limit, rusage *used = nullptr);

// A wait status in words that tell a death by a signal from an exit:
// "exited with N" or "killed by signal N"; "outlived the limit" for none.
std::string ending_of(std::optional<int> status);

class ForkedChild {
public:
	// Forks a child that runs `body` and exits with its result. The test
	// may have threads, so `body` keeps to what is safe after fork().
	explicit ForkedChild(const std::function<int()> &body);
	~ForkedChild() { end(); }
	ForkedChild(const ForkedChild &) = delete;
	ForkedChild &operator=(const ForkedChild &) = delete;

	// Its process id; -1 when it could not be forked.
	[[nodiscard]] pid_t pid() const { return pid_; }
	// Waits at most `limit` for it to end by itself and reaps it: its
	// status as reap_within() gives it.
	int wait(std::chrono::seconds limit);
	// Kills and reaps it, unless that has been done.
	void end();

private:
	pid_t pid_ = -1;
};

// Forks a child that does `setup` and then waits until it is killed. Given
// back once the child waits with `setup` done; none when `setup` failed
// there, or no child could be forked.
std::unique_ptr<ForkedChild> waiting_after(const std::function<bool()> &setup);

} // namespace support

#endif
