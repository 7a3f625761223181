#ifndef SERVER_H
#define SERVER_H

// The real server, its output collected as it comes, and how a test
// compares what a program wrote with what it should have.

#include "channel.h"
#include "launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace programs {

// Longer than a server takes to drop what sender 0 left half done: its
// quiet second and two sweeps, with room for a loaded machine.
inline constexpr std::chrono::milliseconds kPastTheDrop{2500};
static_assert(kPastTheDrop > std::chrono::nanoseconds(LATEST_DROP_NS));

// Longer than an outside client would wait by its own clock before it
// sent, or sent again.
inline constexpr std::chrono::nanoseconds kPastAClocksWait{OUTSIDER_WAIT_NS
                                                           + 500'000'000};

// The server's command line, with `options`.
std::vector<std::string> server_argv(const std::vector<std::string> &options);

// The server, its standard output on a pipe read in the background.
class Server {
public:
	Server() = default;
	~Server();
	Server(const Server &) = delete;
	Server &operator=(const Server &) = delete;

	// Starts it with `options` on its command line and reads its process id
	// line.
	::testing::AssertionResult start(const Launch &how = {},
	                                 const std::vector<std::string> &options = {});
	[[nodiscard]] pid_t pid() const { return pid_; }
	// Kills it; unless `reap`, it stays a zombie until the destructor.
	void kill_now(bool reap);
	// Waits for its end and reaps it: its status as Started::finish() gives
	// it, or -1 once it has outlived the limit, and it is then killed.
	int end_status(seconds limit = kLimit);
	// Waits for its end and reaps it, as end_status() does, and tells how it
	// ended in the words of ending_of(), which tell a signal from an exit.
	std::string ending(seconds limit = kLimit);
	// Everything it wrote after its process id line.
	[[nodiscard]] std::string output() const;
	// Whether the output satisfies `done` within the limit.
	bool wait_until(const std::function<bool(std::string_view)> &done,
	                seconds limit = kLimit);
	// Whether the output grows to `expected`; a wrong byte ends the wait.
	bool wait_for(std::string_view expected, seconds limit = kLimit);
	// Whether the output grows to one of `candidates`, all of one size; an
	// output that can no longer become one ends the wait.
	bool wait_for_one_of(const std::vector<std::string> &candidates,
	                     seconds limit = kLimit);

	// Stops reading the output, and shrinks its pipe to two pages: once they
	// are full the server waits in write(), its main loop held mid-line.
	void hold_output();
	// Whether the pipe came to be full within the limit.
	bool wait_output_full(seconds limit = kLimit);
	// Reads one page of the held output, which lets the server write as much
	// again: two pipe buffers, each freed only once read whole.
	void let_page_through();
	// Reads the output as it comes again.
	void release_output();

private:
	void collect();

	pid_t pid_ = -1;
	int pipe_ = -1;
	size_t line_end_ = 0;
	std::thread reader_;
	mutable std::mutex lock_;
	std::condition_variable grown_;
	std::condition_variable let_; // held_ or allowed_ changed
	std::string bytes_;
	bool closed_ = false;
	bool held_ = false;
	size_t allowed_ = 0; // bytes the reader may read while held
};

// Equal bytes, or where they first differ.
::testing::AssertionResult same_bytes(const std::string &actual,
                                      const std::string &expected);

} // namespace programs

#endif
