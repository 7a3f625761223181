#ifndef PROGRAMS_H
#define PROGRAMS_H

// Running the real server and client from a test: a server whose output is
// collected as it comes, clients whose output is kept whole, and the bytes
// both programs should write.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace programs {

using std::chrono::seconds;

// Generous: a loaded machine may run the programs many times slower.
inline constexpr seconds kLimit{90};

// A long run of signals is tried up to this many times, each on a fresh
// server: a loaded machine can keep the server off a processor for longer
// than a pause, and signals do not queue: two of a kind that arrive
// meanwhile merge and two of different kinds are taken SIGUSR1 first, which
// nothing in the protocol can notice. A fault in the programs fails every
// try.
inline constexpr int kTries = 5;

// What the client prints for a command line it refuses.
inline const std::string kUsage = "usage: ./client [server pid] [message]\n";

// A fresh directory that only this user may enter, removed with all it
// holds: the clients' XDG_RUNTIME_DIR, so their turns stay out of the way.
class PrivateDir {
public:
	PrivateDir();
	~PrivateDir();
	PrivateDir(const PrivateDir &) = delete;
	PrivateDir &operator=(const PrivateDir &) = delete;

	[[nodiscard]] const std::string &path() const { return path_; }

private:
	std::string path_;
};

struct Ended {
	int status; // exit status, 128 + the signal that ended it, or -1
	std::string out;
	std::string err;
};

// A client (or any program) started with its standard output and error
// going to anonymous files, and `runtime_dir` as its XDG_RUNTIME_DIR.
class Started {
public:
	Started(const std::vector<std::string> &argv,
	        const std::string &runtime_dir);
	~Started();
	Started(const Started &) = delete;
	Started &operator=(const Started &) = delete;

	// Waits for the end; a program that outlives the limit is killed and
	// reported with status -1.
	Ended finish(seconds limit = kLimit);

private:
	pid_t pid_ = -1;
	int out_ = -1;
	int err_ = -1;
};

// The server, its standard output on a pipe read in the background.
class Server {
public:
	Server() = default;
	~Server();
	Server(const Server &) = delete;
	Server &operator=(const Server &) = delete;

	// Starts it and reads its process id line.
	::testing::AssertionResult start();
	[[nodiscard]] pid_t pid() const { return pid_; }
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

private:
	void collect();

	pid_t pid_ = -1;
	int pipe_ = -1;
	size_t line_end_ = 0;
	std::thread reader_;
	mutable std::mutex lock_;
	std::condition_variable grown_;
	std::string bytes_;
	bool closed_ = false;
};

// The lines the server prints for `text` when it has received `before`.
std::string server_lines(std::string before, const std::string &text);
// What the client writes on its standard output while it sends `text`.
std::string client_echo(const std::string &text);

// Whether `out` ends with the lines for `text`, whatever the server had
// received before it.
bool ends_with_lines_for(std::string_view out, const std::string &text);

// Equal bytes, or where they first differ.
::testing::AssertionResult same_bytes(const std::string &actual,
                                      const std::string &expected);

// Printable characters from a fixed seed: the same text on every run, and
// different texts for different seeds.
std::string printable_text(size_t length, unsigned seed);
// Bits (each 1 or 0) from a fixed seed, alike.
std::vector<int> random_bits(size_t count, unsigned seed);

// Sends `bits` (each 1 or 0) from this process, paced as the client paces.
void send_bits(pid_t server, const std::vector<int> &bits);

// A server started for each test, and clients that send to it.
class ServerTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(server->start()); }

	// A client that sends `text` to the server.
	std::unique_ptr<Started> start_client(const std::string &text);
	// A child process that sends `bits` to the server, paced as the client
	// paces or as fast as it can, and ends.
	::testing::AssertionResult send_from_child(const std::vector<int> &bits,
	                                           bool paced);
	// Starts a client for each of `texts` at once: each ends with success
	// and its echo, and the server prints the texts one after another, in
	// whichever order the clients took their turns.
	::testing::AssertionResult clients_at_once(
		const std::vector<std::string> &texts);
	// Whether the server's output comes to end with the lines for `text`,
	// whatever it had received before.
	::testing::AssertionResult server_ends_with_lines_for(
		const std::string &text);
	// Runs `attempt` up to kTries times, until it succeeds, each try after
	// the first on a fresh server.
	::testing::AssertionResult on_fresh_servers(
		const std::function<::testing::AssertionResult()> &attempt);

	PrivateDir dir;
	std::unique_ptr<Server> server = std::make_unique<Server>();
};

} // namespace programs

#endif
