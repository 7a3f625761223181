#ifndef PROGRAMS_H
#define PROGRAMS_H

// Running the real server and client from a test: a server whose output is
// collected as it comes, clients whose output is kept whole, and the bytes
// both programs should write.

#include <gtest/gtest.h>

#include "forked_child.h"

#include <sched.h>
#include <stdint.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace programs {

using std::chrono::seconds;

// Generous: a loaded machine may run the programs many times slower.
inline constexpr seconds kLimit{90};

using support::end_child;

// Names each case of a parameterised test by the case's own `name`.
inline constexpr auto by_name = [](const auto &info) {
	return std::string(info.param.name);
};

// What the client prints for a command line it refuses.
inline const std::string kUsage = "usage: ./client [server pid] [message]\n";

// A fresh directory that only this user may enter, removed with all it
// holds.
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

// Runs in a child between fork() and exec(): the test has threads, so only
// calls that are safe there (no allocation, no locks).
using ChildSetup = std::function<void()>;

// How a program is started, besides its command line.
struct Launch {
	std::vector<std::string> env = {}; // "NAME=value", set in its environment
	ChildSetup setup = {};
	bool own_pid_namespace = false; // started as pid 1 of a new pid namespace
	int out = -1; // its standard output, where not an anonymous file
};

struct Ended {
	int status; // exit status, 128 + the signal that ended it, or -1
	std::string out;
	std::string err;
};

// A client (or any program) started with its standard output and error
// going to anonymous files (its output to Launch::out where that is set:
// Ended::out is then empty).
class Started {
public:
	explicit Started(const std::vector<std::string> &argv,
	                 const Launch &how = {});
	~Started();
	Started(const Started &) = delete;
	Started &operator=(const Started &) = delete;

	// Waits for the end; a program that outlives the limit is killed and
	// reported with status -1.
	Ended finish(seconds limit = kLimit);
	[[nodiscard]] pid_t pid() const { return pid_; }
	// What it has written to its standard output, and error, so far.
	[[nodiscard]] std::string out_so_far() const;
	[[nodiscard]] std::string err_so_far() const;
	// The processor time it used, user and system, once finish() has
	// seen it end.
	[[nodiscard]] std::chrono::microseconds cpu_time() const { return cpu_; }

private:
	pid_t pid_ = -1;
	int out_ = -1;
	int err_ = -1;
	std::chrono::microseconds cpu_{0};
};

// The server, its standard output on a pipe read in the background.
class Server {
public:
	Server() = default;
	~Server();
	Server(const Server &) = delete;
	Server &operator=(const Server &) = delete;

	// Starts it and reads its process id line.
	::testing::AssertionResult start(const Launch &how = {});
	[[nodiscard]] pid_t pid() const { return pid_; }
	// Kills it; unless `reap`, it stays a zombie until the destructor.
	void kill_now(bool reap);
	// Waits for its end and reaps it: its status as Started::finish() gives
	// it, or -1 once it has outlived the limit, and it is then killed.
	int end_status(seconds limit = kLimit);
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

// Sends `bits` (each 1 or 0) from this process as the client sends them,
// each once the one before has been taken; whether all were.
bool send_bits(pid_t server, const std::vector<int> &bits);

// A child process that sends `first` to the server and stalls, partway
// through a character, until finish() lets it send `rest` and end.
class StalledSender {
public:
	StalledSender(pid_t server, const std::vector<int> &first,
	              const std::vector<int> &rest);
	~StalledSender();
	StalledSender(const StalledSender &) = delete;
	StalledSender &operator=(const StalledSender &) = delete;

	// Whether the server has taken the first bits.
	[[nodiscard]] bool stalled() const { return stalled_; }
	// Whether it sent the rest and ended well.
	bool finish();

private:
	std::optional<support::ForkedChild> child_;
	int go_ = -1; // written to when it may go on
	bool stalled_ = false;
};

// The turn of `server`, held as another client would hold it, until
// released or destroyed.
class HeldTurn {
public:
	explicit HeldTurn(pid_t server);
	~HeldTurn() { release(); }
	HeldTurn(const HeldTurn &) = delete;
	HeldTurn &operator=(const HeldTurn &) = delete;

	[[nodiscard]] bool held() const { return fd_ != -1; }
	void release();

private:
	int fd_ = -1;
};

// The first two of the processors this test may use (one if it has one).
cpu_set_t two_cpus();

// Processes that spin on `cpus` for as long as this lives.
class BusyProcesses {
public:
	BusyProcesses(int count, const cpu_set_t &cpus);

private:
	std::vector<std::unique_ptr<support::ForkedChild>> spinning_;
};

// Stops `pid` for `stopped` in every `period`, as a user's Ctrl-Z and
// `fg` would, for as long as this lives; it is left running.
class StopAndGo {
public:
	StopAndGo(pid_t pid, std::chrono::milliseconds stopped,
	          std::chrono::milliseconds period);
	~StopAndGo();
	StopAndGo(const StopAndGo &) = delete;
	StopAndGo &operator=(const StopAndGo &) = delete;

private:
	std::mutex lock_;
	std::condition_variable ended_;
	bool end_ = false;
	std::thread thread_;
};

// A server started for each test, and clients that send to it.
class ServerTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(server->start()); }

	// A client that sends `text` to the server.
	std::unique_ptr<Started> start_client(const std::string &text,
	                                      const Launch &how = {});
	// A child process that sends `bits` to the server, as the client sends
	// them or as fast as it can, and ends; it has been waited for.
	::testing::AssertionResult send_from_child(const std::vector<int> &bits,
	                                           bool paced);
	// Starts a client for each of `texts` at once, each started as `hows`
	// says if it says: each ends with success and its echo, and the server
	// prints the texts one after another, in whichever order the clients
	// took their turns.
	::testing::AssertionResult clients_at_once(
		const std::vector<std::string> &texts,
		const std::vector<Launch> &hows = {});
	// Whether the server's output comes to end with the lines for `text`,
	// whatever it had received before.
	::testing::AssertionResult server_ends_with_lines_for(
		const std::string &text);
	// Holds the server, and every client started after, to `cpus`.
	void hold_to(const cpu_set_t &cpus);

	std::optional<cpu_set_t> held_to;
	std::unique_ptr<Server> server = std::make_unique<Server>();
};

// Run in a child: a mount namespace of its own, with a /proc of the child's
// pid namespace over /proc; a child that cannot have one ends with 126.
void mount_own_proc();

// How a server is started as pid 1 of a pid namespace of its own, with a
// /proc of that namespace, as a container's first process is.
inline const Launch kOwnPidNamespace = {.setup = mount_own_proc,
                                        .own_pid_namespace = true};

// Why a program cannot be started as kOwnPidNamespace says here, or an
// empty text when it can.
std::string own_pid_namespace_refused();

// While this lives, the processes this thread starts are in the pid
// namespace of `pid`, and see this process's /proc. The thread must start
// no thread meanwhile: the kernel refuses one.
class InPidNamespaceOf {
public:
	explicit InPidNamespaceOf(pid_t pid);
	~InPidNamespaceOf();
	InPidNamespaceOf(const InPidNamespaceOf &) = delete;
	InPidNamespaceOf &operator=(const InPidNamespaceOf &) = delete;

	[[nodiscard]] bool joined() const { return joined_; }

private:
	int own_ = -1;
	bool joined_ = false;
};

// How to start a program with the shared library `library` preloaded and
// `env` set besides. A preloaded library comes before the sanitizers'
// runtime, which is then told that this is meant.
Launch preloaded(const std::string &library, std::vector<std::string> env);

// The line "<name>: <text>" that the client, started as CLIENT_PATH, writes
// on its standard error.
std::string client_says(const std::string &text);
// The line the client writes once it has waited a second for the turn of
// `server`.
std::string waiting_notice(pid_t server);

// Whether `met` comes to hold within the limit; it is asked every few
// milliseconds.
bool eventually(const std::function<bool()> &met, seconds limit = kLimit);

// Whether the programs run under qemu-user (a cross build's tests).
bool under_qemu();

// The numbers in the file at `path`, one a line.
std::vector<long> numbers_in(const std::string &path);

// The signals the client sends for `text`: SIGUSR1 for each 1 bit, SIGUSR2
// for each 0.
std::vector<long> signals_for(const std::string &text);

// Whether `pid` is stopped with just the user signals of `pending` (bit
// n - 1 for signal n) pending.
bool stopped_with_pending(pid_t pid, uint64_t pending);

// The id that process `pid` has in its own pid namespace.
pid_t own_namespace_pid(pid_t pid);

// Whether process `pid` is stopped (Ctrl-Z, SIGSTOP).
bool is_stopped_process(pid_t pid);

// Whether the client `pid` has the server's turn open: it waits for the
// turn, or holds it.
bool has_turn_open(pid_t pid);

} // namespace programs

#endif
