#ifndef LAUNCH_H
#define LAUNCH_H

// Starting a program from a test: its command line and environment, what
// runs in the child before exec(), and its output kept whole; and what the
// client says, which depends on the name it was started as.

#include "forked_child.h"
#include "waits.h"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace programs {

using std::chrono::seconds;
using support::end_child;
using support::eventually;
using support::kLimit;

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

// Starts argv[0] as `how` says (but for Launch::out), with `out` and `err`
// as its standard output and error; -1 on failure.
pid_t spawn(const std::vector<std::string> &argv, const Launch &how, int out, int err);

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
	explicit Started(const std::vector<std::string> &argv, const Launch &how = {});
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
	// The processor time it has used so far, user and system, to the
	// kernel's tick; zero once it has ended.
	[[nodiscard]] std::chrono::microseconds cpu_so_far() const;

private:
	pid_t pid_ = -1;
	int out_ = -1;
	int err_ = -1;
	std::chrono::microseconds cpu_{0};
};

// Whether the programs run under qemu-user (a cross build's tests).
bool under_qemu();

// What the client prints for a command line it refuses.
inline const std::string kUsage = "usage: ./client [server pid] [message]\n";

// The line "<name>: <text>" that the client, started as CLIENT_PATH, writes
// on its standard error; and the server, started as SERVER_PATH.
std::string client_says(const std::string &text);
std::string server_says(const std::string &text);
// The line the client writes once it has waited a second for the turn of
// `server`.
std::string waiting_notice(pid_t server);
// The line the client writes when its server, process `server`, has ended
// after `sent` of the `length` characters of its text went out.
std::string ended_notice(pid_t server, size_t sent, size_t length);
// Why the client refuses process N as a server, after "process N": it
// catches not both signals, or it holds no turn file.
inline constexpr char kCatchesNot[] =
	" is not a server: it does not catch SIGUSR1 and SIGUSR2";
inline constexpr char kHoldsNoTurnFile[] =
	" is not a server of this system: it holds no turn file "
	"(TARNEL_ANY_RECEIVER=1 sends to it all the same)";
// The line the client writes for `arg`, refused as the server's pid.
std::string not_a_pid(const std::string &arg);

} // namespace programs

#endif
