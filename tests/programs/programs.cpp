/*
 * Starts programs as child processes, collects what they write, and computes the bytes they should
 * have written so that tests can compare the two. Started points both output streams at memory
 * files, which finish reads back after the process has ended. Server uses a pipe instead: a reader
 * thread appends to bytes_ under lock_ and signals grown_, and the waiting methods test their
 * condition on that growing text. Server::start comes before any wait, since it creates the thread
 * and checks the process id line, which output and the waits then skip.
 */
#include "programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

extern char **environ;

namespace programs {

namespace {

std::vector<std::string> environment_with(const std::string &runtime_dir)
{
	std::vector<std::string> env;
	// The inherited entry is dropped, not just followed by a second one, because a lookup could
	// find the first. 16 is the length of the prefix with its equals sign.
	for (char **entry = environ; *entry != nullptr; entry++)
		if (std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0)
			env.emplace_back(*entry);
	env.push_back("XDG_RUNTIME_DIR=" + runtime_dir);
	return env;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged while the list
// is used. The closing null marks the end for posix_spawn.
std::vector<char *> pointers(std::vector<std::string> &texts)
{
	std::vector<char *> list;
	for (std::string &text : texts)
		list.push_back(text.data());
	list.push_back(nullptr);
	return list;
}

// Starts argv[0] with the given descriptors as its standard output and
// error; -1 on failure.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env,
            int out, int err)
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	// The copies at 1 and 2 stay open in the new program, while the originals, opened
	// close-on-exec, vanish there.
	posix_spawn_file_actions_adddup2(&actions, out, 1);
	posix_spawn_file_actions_adddup2(&actions, err, 2);
	std::vector<char *> args = pointers(argv);
	std::vector<char *> envp = pointers(env);
	pid_t pid;
	int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(),
	                         envp.data());
	posix_spawn_file_actions_destroy(&actions);
	return failed ? -1 : pid;
}

std::string contents(int fd)
{
	std::string bytes;
	char chunk[65536];
	ssize_t got;
	// The child shares this descriptor's file offset and has moved it by writing, so the reads
	// give their own position, starting at 0.
	for (off_t at = 0; (got = pread(fd, chunk, sizeof chunk, at)) > 0;
	     at += got)
		bytes.append(chunk, static_cast<size_t>(got));
	return bytes;
}

int status_of(int raw)
{
	if (WIFEXITED(raw))
		return WEXITSTATUS(raw);
	return 128 + WTERMSIG(raw);
}

// Whether the process ended within the limit.
bool ended_within(pid_t pid, seconds limit)
{
	// A pidfd turns readable when the process ends but does not reap it, so the caller can still
	// signal or wait for the same pid.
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

void pause_us(long us)
{
	// The nanosecond field must stay below one second, so us has to be under 1000000. An
	// interrupted sleep goes on with the time left.
	timespec pause = {0, us * 1000};
	while (nanosleep(&pause, &pause) == -1 && errno == EINTR)
		;
}

} // namespace

PrivateDir::PrivateDir()
{
	char name[] = "/tmp/tarnel-test-XXXXXX";
	if (mkdtemp(name) != nullptr)
		path_ = name;
}

PrivateDir::~PrivateDir()
{
	std::error_code ignored;
	if (!path_.empty())
		std::filesystem::remove_all(path_, ignored);
}

Started::Started(const std::vector<std::string> &argv,
                 const std::string &runtime_dir)
{
	out_ = memfd_create("out", MFD_CLOEXEC);
	err_ = memfd_create("err", MFD_CLOEXEC);
	if (out_ != -1 && err_ != -1)
		pid_ = spawn(argv, environment_with(runtime_dir), out_, err_);
}

Started::~Started()
{
	if (pid_ > 0) {
		kill(pid_, SIGKILL);
		waitpid(pid_, nullptr, 0);
	}
	if (out_ != -1)
		close(out_);
	if (err_ != -1)
		close(err_);
}

Ended Started::finish(seconds limit)
{
	if (pid_ <= 0)
		return {-1, "", "not started"};
	int raw = 0;
	bool ended = ended_within(pid_, limit);
	if (!ended)
		kill(pid_, SIGKILL);
	waitpid(pid_, &raw, 0);
	// The process is reaped and its id may be reused, so the destructor must not signal it.
	pid_ = -1;
	return {ended ? status_of(raw) : -1, contents(out_), contents(err_)};
}

Server::~Server()
{
	if (pid_ > 0) {
		kill(pid_, SIGKILL);
		waitpid(pid_, nullptr, 0);
	}
	// The reader stops when the pipe's last writer is gone, so the kill comes before the join, and
	// the pipe is closed only once nobody reads it.
	if (reader_.joinable())
		reader_.join();
	if (pipe_ != -1)
		close(pipe_);
}

::testing::AssertionResult Server::start()
{
	int ends[2];
	if (pipe2(ends, O_CLOEXEC) == -1)
		return ::testing::AssertionFailure() << "pipe: " << strerror(errno);
	pid_ = spawn({SERVER_PATH}, environment_with(""), ends[1], 2);
	// With this end still open here, the reader would never see the end of the pipe after the
	// server's death.
	close(ends[1]);
	pipe_ = ends[0];
	if (pid_ <= 0)
		return ::testing::AssertionFailure() << "cannot start " SERVER_PATH;
	reader_ = std::thread(&Server::collect, this);
	// The condition accepts any output, but wait_until also demands a complete first line, and
	// that is what this waits for.
	if (!wait_until([](std::string_view) { return true; }))
		return ::testing::AssertionFailure() << "no process id line";
	std::string first;
	{
		std::lock_guard<std::mutex> hold(lock_);
		first = bytes_.substr(0, line_end_);
	}
	if (first != std::to_string(pid_) + "\n")
		return ::testing::AssertionFailure() << "first line: " << first;
	return ::testing::AssertionSuccess();
}

// The server writes one byte at a time; reading in batches keeps this
// process from waking for each byte and competing with the server for a
// processor. A batch of a millisecond is far below what the pipe holds.
void Server::collect()
{
	char chunk[65536];
	ssize_t got;
	while ((got = read(pipe_, chunk, sizeof chunk)) != 0) {
		if (got == -1) {
			if (errno == EINTR)
				continue;
			break;
		}
		{
			std::lock_guard<std::mutex> hold(lock_);
			bytes_.append(chunk, static_cast<size_t>(got));
			if (line_end_ == 0 && bytes_.find('\n') != std::string::npos)
				line_end_ = bytes_.find('\n') + 1;
		}
		grown_.notify_all();
		pause_us(1000);
	}
	std::lock_guard<std::mutex> hold(lock_);
	closed_ = true;
	grown_.notify_all();
}

std::string Server::output() const
{
	std::lock_guard<std::mutex> hold(lock_);
	return bytes_.substr(line_end_);
}

// A server that has died stops the wait at once.
bool Server::wait_until(const std::function<bool(std::string_view)> &done,
                        seconds limit)
{
	std::unique_lock<std::mutex> hold(lock_);
	auto met = [&] {
		return line_end_ != 0
		       && done(std::string_view(bytes_).substr(line_end_));
	};
	// This also returns when the pipe has closed or time is up, so the condition is tested once
	// more for the answer.
	grown_.wait_for(hold, limit, [&] { return closed_ || met(); });
	return met();
}

bool Server::wait_for_size(size_t size, seconds limit)
{
	return wait_until(
		[size](std::string_view out) { return out.size() >= size; },
		limit);
}

// Only the bytes that came since the last look are compared.
bool Server::wait_for(std::string_view expected, seconds limit)
{
	size_t checked = 0;
	bool wrong = false;
	wait_until(
		[&](std::string_view out) {
			size_t upto = std::min(out.size(), expected.size());
			wrong = wrong
			        || out.substr(checked, upto - checked)
			               != expected.substr(checked, upto - checked);
			checked = upto;
			return wrong || out.size() >= expected.size();
		},
		limit);
	// Comparing the whole output again rejects a short one after a timeout and one with extra
	// bytes at its end.
	return !wrong && output() == expected;
}

bool Server::wait_for_one_of(const std::vector<std::string> &candidates,
                             seconds limit)
{
	wait_until(
		[&](std::string_view out) {
			return out.size() >= candidates.front().size()
			       || std::none_of(candidates.begin(), candidates.end(),
			                       [out](const std::string &candidate) {
				                       return candidate.starts_with(out);
			                       });
		},
		limit);
	return std::find(candidates.begin(), candidates.end(), output())
	       != candidates.end();
}

::testing::AssertionResult on_fresh_servers(
	const std::function<::testing::AssertionResult(Server &server)> &attempt)
{
	::testing::AssertionResult result = ::testing::AssertionFailure();
	for (int tried = 1; tried <= kTries; tried++) {
		// Declared inside the loop, so a failed try's server is killed and reaped before the next
		// one starts.
		Server server;
		if (auto started = server.start(); !started)
			return started;
		if ((result = attempt(server)))
			return result;
		std::cerr << "try " << tried << " of " << kTries
		          << " failed: " << result.message() << "\n";
	}
	return result;
}

static std::string base_two(int code)
{
	if (code < 0)
		return "-" + base_two(-code);
	if (code < 2)
		return std::string(1, static_cast<char>('0' + code));
	return base_two(code / 2) + static_cast<char>('0' + code % 2);
}

std::string server_lines(std::string before, const std::string &text)
{
	std::string lines;
	for (char byte : text) {
		char c = static_cast<char>(byte & 0x7f);
		// A NUL gets its line but adds nothing to the text so far. For 'A' after "H" the line is
		// "1000001 A HA".
		if (c != '\0')
			before += c;
		lines += base_two(c) + " " + c + " " + before + "\n";
	}
	return lines;
}

std::string client_echo(const std::string &text)
{
	std::string echo;
	for (char c : text) {
		// For 'H' this gives "H 72 1001000" and a newline, then the seven bits 1001000 from the
		// highest down, with no newline after them.
		echo += c + (" " + std::to_string(c) + " ") + base_two(c) + "\n";
		for (int mask = 64; mask > 0; mask /= 2)
			echo += (c & mask) ? '1' : '0';
	}
	return echo;
}

// The text before is read off the last line, for each length it may have;
// a cheap look at where the last line would start rules out most lengths.
bool ends_with_lines_for(std::string_view out, const std::string &text)
{
	if (text.empty() || !out.ends_with(text + "\n"))
		return false;
	std::string last = server_lines("", text.substr(text.size() - 1));
	std::string last_head = last.substr(0, last.size() - 2);
	// The last line is its head, the unknown text of length j, then text and a newline. For "Hi"
	// the head "1101001 i " has 10 bytes, so fixed is 13.
	size_t fixed = last_head.size() + text.size() + 1;
	for (size_t j = 0; j + fixed <= out.size(); j++) {
		size_t start = out.size() - fixed - j;
		if ((start != 0 && out[start - 1] != '\n')
		    || out.substr(start, last_head.size()) != last_head)
			continue;
		std::string before(out.substr(start + last_head.size(), j));
		if (out.ends_with(server_lines(before, text)))
			return true;
	}
	return false;
}

::testing::AssertionResult same_bytes(const std::string &actual,
                                      const std::string &expected)
{
	if (actual == expected)
		return ::testing::AssertionSuccess();
	size_t at = 0;
	while (at < actual.size() && at < expected.size()
	       && actual[at] == expected[at])
		at++;
	size_t from = at < 40 ? 0 : at - 40;
	return ::testing::AssertionFailure()
	       << "sizes " << actual.size() << " and " << expected.size()
	       << ", first difference at byte " << at << "\n   actual: "
	       << ::testing::PrintToString(actual.substr(from, 80))
	       << "\n expected: "
	       << ::testing::PrintToString(expected.substr(from, 80));
}

void send_bits(pid_t server, const std::vector<int> &bits)
{
	for (int bit : bits) {
		kill(server, bit ? SIGUSR1 : SIGUSR2);
		// Without the pause, signals sent close together could merge or be taken in another order.
		pause_us(1000);
	}
}

} // namespace programs
