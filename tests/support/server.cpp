/*
 * Runs the server as a child that writes into a pipe, and lets a test wait for its output. start()
 * launches a thread in collect(), which appends what it reads to bytes_ and wakes waiters through
 * grown_; lock_ guards that buffer and the state beside it. The first line must be the server's
 * process id, and output() and the waits work on what follows it. Holding the output stops the
 * thread from reading, so that the pipe fills up.
 */
#include "server.h"

#include "proc.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace programs {

std::vector<std::string> server_argv(const std::vector<std::string> &options)
{
	std::vector<std::string> argv = {SERVER_PATH};
	argv.insert(argv.end(), options.begin(), options.end());
	return argv;
}

Server::~Server()
{
	// Ending the server closes its end of the pipe, and releasing the output lets the reader run
	// on to end of file; otherwise join() could block for good. The pipe is closed last because
	// the reader uses it until then.
	end_child(pid_);
	release_output();
	if (reader_.joinable())
		reader_.join();
	if (pipe_ != -1)
		close(pipe_);
}

::testing::AssertionResult Server::start(const Launch &how,
                                         const std::vector<std::string> &options)
{
	int ends[2];
	if (pipe2(ends, O_CLOEXEC) == -1)
		return ::testing::AssertionFailure() << "pipe: " << strerror(errno);
	pid_ = spawn(server_argv(options), how, ends[1], 2);
	close(ends[1]);
	pipe_ = ends[0];
	if (pid_ <= 0)
		return ::testing::AssertionFailure() << "cannot start " SERVER_PATH;
	reader_ = std::thread(&Server::collect, this);
	if (!wait_until([](std::string_view) { return true; }))
		return ::testing::AssertionFailure() << "no process id line";
	std::string first;
	{
		std::lock_guard<std::mutex> hold(lock_);
		first = bytes_.substr(0, line_end_);
	}
	if (first != std::to_string(own_namespace_pid(pid_)) + "\n")
		return ::testing::AssertionFailure() << "first line: " << first;
	return ::testing::AssertionSuccess();
}

// The server writes one byte at a time; reading in batches keeps this
// process from waking for each byte and competing with the server for a
// processor. A batch of a millisecond is far below what the pipe holds.
// While the output is held, only what let_page_through() allows is read.
void Server::collect()
{
	char chunk[65536];
	for (;;) {
		size_t most = sizeof chunk;
		{
			std::unique_lock<std::mutex> hold(lock_);
			let_.wait(hold, [this] { return !held_ || allowed_ > 0; });
			if (held_)
				most = allowed_;
		}
		ssize_t got = read(pipe_, chunk, most);
		if (got == -1 && errno == EINTR)
			continue;
		if (got <= 0)
			break;
		{
			std::lock_guard<std::mutex> hold(lock_);
			bytes_.append(chunk, static_cast<size_t>(got));
			// An unheld read may have no allowance to use up, so min() keeps the unsigned count
			// from wrapping: 500 bytes against 0 leave 0, and 1000 against 4096 leave 3096.
			allowed_ -= std::min(allowed_, static_cast<size_t>(got));
			size_t end;
			if (line_end_ == 0
			    && (end = bytes_.find('\n')) != std::string::npos)
				line_end_ = end + 1;
		}
		grown_.notify_all();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	std::lock_guard<std::mutex> hold(lock_);
	closed_ = true;
	grown_.notify_all();
}

void Server::hold_output()
{
	std::lock_guard<std::mutex> hold(lock_);
	held_ = true;
	allowed_ = 0;
	fcntl(pipe_, F_SETPIPE_SZ, 2 * sysconf(_SC_PAGESIZE));
}

// A pipe whose fill cannot be read ends the wait.
bool Server::wait_output_full(seconds limit)
{
	bool seen = true;
	auto full = [&] {
		int queued;
		seen = ioctl(pipe_, FIONREAD, &queued) != -1;
		return !seen || queued >= fcntl(pipe_, F_GETPIPE_SZ);
	};
	return eventually(full, limit) && seen;
}

void Server::let_page_through()
{
	std::unique_lock<std::mutex> hold(lock_);
	// The reader may need several reads to use up this page; the wait below ends once the
	// allowance is back to 0, the output has closed or the time limit passes.
	allowed_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	let_.notify_all();
	grown_.wait_for(hold, kLimit, [this] { return allowed_ == 0 || closed_; });
}

void Server::release_output()
{
	{
		std::lock_guard<std::mutex> hold(lock_);
		held_ = false;
	}
	let_.notify_all();
}

void Server::kill_now(bool reap)
{
	kill(pid_, SIGKILL);
	// Without reaping, pid_ is kept, so that end_status() or ending() can still collect how the
	// server ended.
	if (reap) {
		waitpid(pid_, nullptr, 0);
		pid_ = -1;
	}
}

int Server::end_status(seconds limit)
{
	int status = support::reap_within(pid_, limit);
	pid_ = -1;
	return status;
}

std::string Server::ending(seconds limit)
{
	std::optional<int> status = support::wait_status_within(pid_, limit);
	pid_ = -1;
	return support::ending_of(status);
}

std::string Server::output() const
{
	std::lock_guard<std::mutex> hold(lock_);
	return bytes_.substr(line_end_);
}

// A server that has died stops the wait at once.
bool Server::wait_until(const std::function<bool(std::string_view)> &done, seconds limit)
{
	// `done` runs with lock_ held, so it must not call output(), which locks it again. It must
	// also bear being called once more after it has returned true.
	std::unique_lock<std::mutex> hold(lock_);
	auto met = [&] {
		return line_end_ != 0 && done(std::string_view(bytes_).substr(line_end_));
	};
	grown_.wait_for(hold, limit, [&] { return closed_ || met(); });
	return met();
}

// Each byte is compared once, as it comes, so that the wait stays linear in
// the output, which runs to megabytes.
bool Server::wait_for_one_of(const std::vector<std::string> &candidates, seconds limit)
{
	std::vector<std::string_view> viable(candidates.begin(), candidates.end());
	// There must be at least one candidate, and the others must be as long as the first, whose
	// size alone decides when enough has come.
	const size_t size = candidates.front().size();
	size_t checked = 0;
	wait_until(
		[&](std::string_view out) {
			size_t upto = std::min(out.size(), size);
			std::erase_if(viable, [&](std::string_view lines) {
				return out.substr(checked, upto - checked)
			               != lines.substr(checked, upto - checked);
			});
			// With candidates "ab" and "ba", an "a" leaves only "ab"; if "c" follows, just that
			// byte is compared, no candidate is left and the wait ends early.
			checked = upto;
			return viable.empty() || out.size() >= size;
		},
		limit);
	return std::find(candidates.begin(), candidates.end(), output())
	       != candidates.end();
}

bool Server::wait_for(std::string_view expected, seconds limit)
{
	return wait_for_one_of({std::string(expected)}, limit);
}

::testing::AssertionResult same_bytes(const std::string &actual,
                                      const std::string &expected)
{
	if (actual == expected)
		return ::testing::AssertionSuccess();
	size_t at = 0;
	while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
		at++;
	// Up to 40 bytes before the difference are shown: one at byte 100 prints bytes 60 to 139, one
	// at byte 10 prints from 0.
	size_t from = at < 40 ? 0 : at - 40;
	return ::testing::AssertionFailure()
	       << "sizes " << actual.size() << " and " << expected.size()
	       << ", first difference at byte " << at
	       << "\n   actual: " << ::testing::PrintToString(actual.substr(from, 80))
	       << "\n expected: " << ::testing::PrintToString(expected.substr(from, 80));
}

} // namespace programs
