/*
 * Runs the server and its clients as child processes and compares what they write with bytes
 * worked out here. Programs start through spawn(): Started sends their output to anonymous files
 * that can be read at any time, while Server reads a pipe on a thread of its own. That thread
 * appends to bytes_ under lock_ and wakes the waits through grown_, so Server::start() comes
 * before any of them. The fixture's helpers combine clients, raw signals and expected lines into
 * assertions. Where a child has been reaped, pid_ goes back to -1, so that its id, which the
 * kernel may reuse, is not signalled again.
 */
#include "programs.h"

#include "client/process_state.h"
#include "client/server_link.h"
#include "tarnel.h"
#include "turn.h"

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char **environ;

namespace programs {

namespace {

// This process's environment with each "NAME=value" of `changes` set.
std::vector<std::string> environment_with(const std::vector<std::string> &changes)
{
	auto changed = [&changes](std::string_view entry) {
		// The name keeps its '=', so a change to "PATH=" does not also drop "PATHEXT=".
		std::string_view name = entry.substr(0, entry.find('=') + 1);
		return std::any_of(changes.begin(), changes.end(),
		                   [name](const std::string &c) { return c.starts_with(name); });
	};
	std::vector<std::string> env;
	for (char **entry = environ; *entry != nullptr; entry++)
		if (!changed(*entry))
			env.emplace_back(*entry);
	env.insert(env.end(), changes.begin(), changes.end());
	return env;
}

// The pointers lead into `texts`, which must stay alive and unchanged until execve(); the null at
// the end is what execve() stops at.
std::vector<char *> pointers(std::vector<std::string> &texts)
{
	std::vector<char *> list;
	for (std::string &text : texts)
		list.push_back(text.data());
	list.push_back(nullptr);
	return list;
}

// A child as fork() makes one, or the first process of a new pid
// namespace. The child only sets itself up and calls exec(), so glibc's
// bookkeeping around fork() is not missed.
pid_t start_child(bool own_pid_namespace)
{
	if (!own_pid_namespace)
		return fork();
	// SIGCHLD as the exit signal lets waitpid() treat the child as a forked one, and the null
	// stack makes it go on with a copy of this one.
	return static_cast<pid_t>(syscall(SYS_clone, CLONE_NEWPID | SIGCHLD, nullptr,
	                                  nullptr, nullptr, 0));
}

// Whether `path` names the server or the client of this build, perhaps
// through a link.
bool of_this_build(const std::string &path)
{
	namespace fs = std::filesystem;
	std::error_code none;
	fs::path real = fs::canonical(path, none);
	// canonical() gives an empty path on failure, so without the first test a missing program
	// would equal a missing build path.
	return !real.empty()
	       && (real == fs::canonical(SERVER_PATH, none)
	           || real == fs::canonical(CLIENT_PATH, none));
}

const std::vector<std::string> kEmulator = EMULATOR;

// The command line that starts `argv` in the environment `env`. A cross
// build's programs are started by what runs this test (qemu-user, or the
// target's own dynamic loader), as the kernel cannot start them by itself,
// and qemu is told to preload the library that `env` preloads into the
// program, not into qemu. Programs of the host, such as /bin/true, start
// as they are.
std::vector<std::string> command_line(const std::vector<std::string> &argv,
                                      std::vector<std::string> &env)
{
	if (kEmulator.empty() || !of_this_build(argv[0]))
		return argv;
	std::vector<std::string> line = kEmulator;
	auto preload = std::find_if(env.begin(), env.end(), [](const std::string &entry) {
		return entry.starts_with("LD_PRELOAD=");
	});
	// With an emulator "qemu-arm" and "LD_PRELOAD=x.so" in `env`, the line becomes: qemu-arm -E
	// LD_PRELOAD=x.so, then argv. The entry leaves `env`, or the loader would apply it to qemu
	// too.
	if (under_qemu() && preload != env.end()) {
		line.insert(line.end(), {"-E", *preload});
		env.erase(preload);
	}
	line.insert(line.end(), argv.begin(), argv.end());
	return line;
}

// Starts argv[0] with the given descriptors as its standard output and
// error, after `setup` has run in the child; -1 on failure.
pid_t spawn(const std::vector<std::string> &argv, std::vector<std::string> env, int out,
            int err, const Launch &how)
{
	const ChildSetup &setup = how.setup;
	// Whatever allocates is done before the fork, as another thread may hold the allocator's lock
	// at that moment. This call comes before pointers(env) because it may erase an entry of `env`.
	std::vector<std::string> line = command_line(argv, env);
	std::vector<char *> args = pointers(line);
	std::vector<char *> envp = pointers(env);
	pid_t parent = getpid();
	pid_t pid = start_child(how.own_pid_namespace);
	if (pid != 0)
		return pid;
	// dup2() clears close-on-exec on the copy, so descriptors 1 and 2 survive execve() while the
	// originals opened with that flag close. Where `err` is 2 already, it does nothing and the
	// program shares the test's standard error.
	dup2(out, 1);
	dup2(err, 2);
	if (setup)
		setup();
	// After the setup, which may change the credentials and so clear it.
	support::end_with_parent(parent);
	// execve() searches no PATH, so args[0] has to be a path. It returns only on failure, which
	// the parent sees later as exit status 127, not as a failed spawn().
	execve(args[0], args.data(), envp.data());
	_exit(127);
}

// Reads by position: the running child shares this descriptor's file offset, and a plain read() or
// lseek() here would move the place where it writes next.
std::string contents(int fd)
{
	std::string bytes;
	char chunk[65536];
	ssize_t got;
	for (off_t at = 0; (got = pread(fd, chunk, sizeof chunk, at)) > 0;
	     at += got)
		bytes.append(chunk, static_cast<size_t>(got));
	return bytes;
}

// `us` must be below 1000000, as nanosleep() refuses a nanosecond field of a full second. After a
// signal, the time left is slept, not the whole pause again.
void pause_us(long us)
{
	timespec pause = {0, us * 1000};
	while (nanosleep(&pause, &pause) == -1 && errno == EINTR)
		;
}

// The step of a linear congruential generator; its high bits are the
// random ones.
unsigned next_random(unsigned &state)
{
	// Unsigned arithmetic wraps, which the generator relies on. From state 1 the new state is
	// 1103527590, and the value returned is 16838.
	state = state * 1103515245u + 12345u;
	return state >> 16;
}

// Writes no leading zeros and puts a minus before a negative code: 5 gives "101", -5 gives "-101"
// and 0 gives "0".
std::string base_two(int code)
{
	if (code < 0)
		return std::string(1, '-').append(base_two(-code));
	if (code < 2)
		return std::string(1, static_cast<char>('0' + code));
	return base_two(code / 2) + static_cast<char>('0' + code % 2);
}

std::string joined(const std::vector<std::string> &texts)
{
	std::string all;
	for (const std::string &text : texts)
		all += text;
	return all;
}

// The server's lines for `texts` sent one after another, in every order;
// all of them have the same size.
std::vector<std::string> lines_in_any_order(std::vector<std::string> texts)
{
	std::vector<std::string> orders;
	// next_permutation() goes through all orders only from the sorted one, and equal texts are not
	// swapped: "b", "a", "a" give 3 orders, not 6. The number grows as a factorial, so this suits
	// a few texts only.
	std::sort(texts.begin(), texts.end());
	do
		orders.push_back(server_lines("", joined(texts)));
	while (std::next_permutation(texts.begin(), texts.end()));
	return orders;
}

// The one of `orders` that agrees with `out` longest, so that a failure
// shows where the output first went wrong.
const std::string &closest(const std::string &out,
                           const std::vector<std::string> &orders)
{
	auto agreed = [&out](const std::string &lines) {
		return std::mismatch(out.begin(), out.end(), lines.begin(), lines.end())
		        .first
		       - out.begin();
	};
	return *std::max_element(orders.begin(), orders.end(),
	                         [&](const std::string &a, const std::string &b) {
		                         return agreed(a) < agreed(b);
	                         });
}

std::string last_bytes(const std::string &out)
{
	constexpr size_t kShown = 2000;
	return out.size() > kShown ? out.substr(out.size() - kShown) : out;
}

} // namespace

pid_t own_namespace_pid(pid_t pid)
{
	std::ifstream status(proc_entry(pid, "status"));
	std::string line;
	// A process in a nested namespace has a line such as "NSpid: 4242 1", which gives 1. Where no
	// such line can be read, `pid` itself is returned.
	while (std::getline(status, line))
		if (line.starts_with("NSpid:"))
			return std::stoi(line.substr(line.find_last_of(" \t") + 1));
	return pid;
}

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

Started::Started(const std::vector<std::string> &argv, const Launch &how)
{
	out_ = memfd_create("out", MFD_CLOEXEC);
	err_ = memfd_create("err", MFD_CLOEXEC);
	// With Launch::out set, out_ is still made but stays empty, so the reading methods need no
	// special case.
	if (out_ != -1 && err_ != -1)
		pid_ = spawn(argv, environment_with(how.env), how.out != -1 ? how.out : out_,
		             err_, how);
}

Started::~Started()
{
	end_child(pid_);
	if (out_ != -1)
		close(out_);
	if (err_ != -1)
		close(err_);
}

std::string Started::out_so_far() const
{
	return contents(out_);
}

std::string Started::err_so_far() const
{
	return contents(err_);
}

Ended Started::finish(seconds limit)
{
	if (pid_ <= 0)
		return {-1, "", "not started"};
	rusage used{};
	// The child is reaped before its files are read, so the result holds all that it wrote itself,
	// even when it was killed at the limit.
	int status = support::reap_within(pid_, limit, &used);
	cpu_ = std::chrono::seconds(used.ru_utime.tv_sec + used.ru_stime.tv_sec)
	       + std::chrono::microseconds(used.ru_utime.tv_usec + used.ru_stime.tv_usec);
	pid_ = -1;
	return {status, contents(out_), contents(err_)};
}

Server::~Server()
{
	// The order matters: the child's death closes its end of the pipe, release_output() frees a
	// reader that waits for permission, and only then can join() return. The pipe is closed last
	// because the reader uses it until then.
	end_child(pid_);
	release_output();
	if (reader_.joinable())
		reader_.join();
	if (pipe_ != -1)
		close(pipe_);
}

::testing::AssertionResult Server::start(const Launch &how)
{
	int ends[2];
	if (pipe2(ends, O_CLOEXEC) == -1)
		return ::testing::AssertionFailure() << "pipe: " << strerror(errno);
	pid_ = spawn({SERVER_PATH}, environment_with(how.env), ends[1], 2, how);
	// The reader sees the end of the output only when no write end is left open, so this process
	// must give up its own.
	close(ends[1]);
	pipe_ = ends[0];
	if (pid_ <= 0)
		return ::testing::AssertionFailure() << "cannot start " SERVER_PATH;
	reader_ = std::thread(&Server::collect, this);
	// wait_until() itself asks for a complete first line, so a condition that is met at once waits
	// for just that line. A program that could not be executed fails here, as its pipe closes
	// without one.
	if (!wait_until([](std::string_view) { return true; }))
		return ::testing::AssertionFailure() << "no process id line";
	std::string first;
	{
		std::lock_guard<std::mutex> hold(lock_);
		first = bytes_.substr(0, line_end_);
	}
	// The server names itself by the id in its own namespace: as pid 1 of a new one it must print
	// "1", whatever id this process knows it by.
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
			// The lock is given up before read(), which may block for long; output() and the waits
			// need it meanwhile.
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
			// A read begun before hold_output() may bring more than allowed_, and the subtraction
			// would wrap round without the min().
			allowed_ -= std::min(allowed_, static_cast<size_t>(got));
			size_t end;
			if (line_end_ == 0
			    && (end = bytes_.find('\n')) != std::string::npos)
				line_end_ = end + 1;
		}
		grown_.notify_all();
		pause_us(1000);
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
	// A small pipe fills soon, so that the server blocks in its write after little output.
	// wait_output_full() asks for the real size, as the kernel may round this one or refuse it.
	fcntl(pipe_, F_SETPIPE_SZ, 2 * sysconf(_SC_PAGESIZE));
}

bool Server::wait_output_full(seconds limit)
{
	auto deadline = std::chrono::steady_clock::now() + limit;
	for (;;) {
		int queued;
		if (ioctl(pipe_, FIONREAD, &queued) == -1)
			return false;
		if (queued >= fcntl(pipe_, F_GETPIPE_SZ))
			return true;
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		pause_us(1000);
	}
}

void Server::let_page_through()
{
	std::unique_lock<std::mutex> hold(lock_);
	// Sets the allowance, not adds to it. collect() counts it down, perhaps over several reads,
	// and the wait ends at 0, at the end of the output, or after kLimit without saying which.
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
	// Without reaping, the dead server stays a zombie under its id, and pid_ is kept so that the
	// destructor can reap it.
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

std::string Server::output() const
{
	std::lock_guard<std::mutex> hold(lock_);
	return bytes_.substr(line_end_);
}

// A server that has died stops the wait at once.
bool Server::wait_until(const std::function<bool(std::string_view)> &done,
                        seconds limit)
{
	// `done` runs with lock_ held, so it must not call output() or another method that takes the
	// lock, and the view it gets is valid only during the call. It may see the same output more
	// than once.
	std::unique_lock<std::mutex> hold(lock_);
	auto met = [&] {
		return line_end_ != 0
		       && done(std::string_view(bytes_).substr(line_end_));
	};
	grown_.wait_for(hold, limit, [&] { return closed_ || met(); });
	// Asked again after the wait, so that output which arrived just before the pipe closed still
	// counts.
	return met();
}

// Each byte is compared once, as it comes, so that the wait stays linear in
// the output, which runs to megabytes.
bool Server::wait_for_one_of(const std::vector<std::string> &candidates,
                             seconds limit)
{
	std::vector<std::string_view> viable(candidates.begin(),
	                                     candidates.end());
	// The candidates must not be empty and must all have this size, as each is cut at the same
	// offsets below.
	const size_t size = candidates.front().size();
	size_t checked = 0;
	wait_until(
		[&](std::string_view out) {
			size_t upto = std::min(out.size(), size);
			// Drops the candidates that differ in the newly arrived bytes. Once none is left the
			// wait ends, so wrong output fails at once instead of at the limit.
			std::erase_if(viable, [&](std::string_view lines) {
				return out.substr(checked, upto - checked)
				       != lines.substr(checked, upto - checked);
			});
			checked = upto;
			return viable.empty() || out.size() >= size;
		},
		limit);
	// The whole output must equal a candidate, so bytes beyond the expected ones fail too if they
	// are there by now.
	return std::find(candidates.begin(), candidates.end(), output())
	       != candidates.end();
}

bool Server::wait_for(std::string_view expected, seconds limit)
{
	return wait_for_one_of({std::string(expected)}, limit);
}

std::string server_lines(std::string before, const std::string &text)
{
	std::string lines;
	for (char byte : text) {
		// Only the low seven bits count. From an empty `before`, "ab" gives "1100001 a a" and then
		// "1100010 b ab"; a zero byte prints its line but adds nothing to the kept text.
		char c = static_cast<char>(byte & 0x7f);
		if (c != '\0')
			before += c;
		lines += base_two(c) + " " + c + " " + before + "\n";
	}
	return lines;
}

std::string client_echo(const std::string &text)
{
	std::string echo;
	// The client takes each byte as signed, whatever the platform's char.
	for (signed char c : text) {
		echo += c;
		echo.append(" ").append(std::to_string(c)).append(" ");
		echo += base_two(c) + "\n";
		// Always seven digits, unlike base_two(): a space gives "100000" on its line and "0100000"
		// here. The byte 0xE9 shows as -23 and "-10111", and its low seven bits as "1101001".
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
	// The last line's size without the j bytes received before. For "ab" the head "1100010 b " has
	// 10 bytes, so fixed is 13; after an earlier "x" the line has 14, found at j = 1.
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
	// Shows 80 bytes from up to 40 before the difference: one at byte 100 shows from 60. `from` is
	// never beyond the end of either text, so substr() cannot throw.
	size_t from = at < 40 ? 0 : at - 40;
	return ::testing::AssertionFailure()
	       << "sizes " << actual.size() << " and " << expected.size()
	       << ", first difference at byte " << at << "\n   actual: "
	       << ::testing::PrintToString(actual.substr(from, 80))
	       << "\n expected: "
	       << ::testing::PrintToString(expected.substr(from, 80));
}

std::string printable_text(size_t length, unsigned seed)
{
	std::string text;
	// The remainder gives the 95 characters from space to '~'. `seed` is this call's own copy, so
	// the same seed gives the same text; seed 1 starts with '7' (16838 % 95 is 23).
	for (size_t i = 0; i < length; i++)
		text += static_cast<char>(' ' + next_random(seed) % 95);
	return text;
}

std::vector<int> random_bits(size_t count, unsigned seed)
{
	std::vector<int> bits;
	for (size_t i = 0; i < count; i++)
		bits.push_back(next_random(seed) & 1);
	return bits;
}

bool send_bits(pid_t server, const std::vector<int> &bits)
{
	t_server_link link;
	if (link_open(&link, server) != LINK_OK)
		return false;
	for (int bit : bits)
		if (link_send(&link, bit ? SIGUSR1 : SIGUSR2) != LINK_OK)
			return false;
	return link_close(&link) == LINK_OK;
}

StalledSender::StalledSender(pid_t server, const std::vector<int> &first,
                             const std::vector<int> &rest)
{
	int ready[2], go[2];
	if (pipe(ready) == -1 || pipe(go) == -1)
		return;
	// The child sends `first`, reports it with a byte on `ready`, and blocks on `go` until
	// finish() writes there. Each part goes through a link of its own, and the exit status is 0
	// only when the second was sent.
	child_.emplace([&] {
		char got;
		close(ready[0]);
		close(go[1]);
		if (send_bits(server, first))
			(void)!write(ready[1], "x", 1);
		close(ready[1]);
		return read(go[0], &got, 1) == 1 && send_bits(server, rest) ? 0 : 1;
	});
	// With this copy closed, a child that fails before its report makes the read below return 0
	// instead of blocking for ever.
	close(ready[1]);
	close(go[0]);
	go_ = go[1];
	char got;
	stalled_ = child_->pid() > 0 && read(ready[0], &got, 1) == 1;
	close(ready[0]);
}

StalledSender::~StalledSender()
{
	// The child is killed before go_ closes, so it is still blocked in its read when it goes,
	// unless finish() has woken it.
	child_.reset();
	if (go_ != -1)
		close(go_);
}

bool StalledSender::finish()
{
	return child_ && write(go_, "x", 1) == 1 && child_->wait(kLimit) == 0;
}

cpu_set_t two_cpus()
{
	cpu_set_t allowed, chosen;
	CPU_ZERO(&chosen);
	sched_getaffinity(0, sizeof allowed, &allowed);
	// Takes the lowest numbers first: from processors 1, 4 and 6 it chooses 1 and 4.
	for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; cpu++)
		if (CPU_ISSET(cpu, &allowed)) {
			CPU_SET(cpu, &chosen);
			taken++;
		}
	return chosen;
}

BusyProcesses::BusyProcesses(int count, const cpu_set_t &cpus)
{
	for (int i = 0; i < count; i++)
		spinning_.push_back(std::make_unique<support::ForkedChild>([&cpus]() -> int {
			sched_setaffinity(0, sizeof cpus, &cpus);
			for (;;)
				;
		}));
}

StopAndGo::StopAndGo(pid_t pid, std::chrono::milliseconds stopped,
                     std::chrono::milliseconds period)
{
	thread_ = std::thread([this, pid, stopped, period] {
		std::unique_lock<std::mutex> hold(lock_);
		while (!end_) {
			kill(pid, SIGSTOP);
			// With `stopped` 200 ms and `period` 300 ms, the process stands still for 200 and runs
			// for 100. This wait takes no condition, so the destructor's notice cuts it short and
			// SIGCONT follows at once.
			ended_.wait_for(hold, stopped);
			kill(pid, SIGCONT);
			ended_.wait_for(hold, period - stopped, [this] { return end_; });
		}
	});
}

StopAndGo::~StopAndGo()
{
	{
		std::lock_guard<std::mutex> hold(lock_);
		end_ = true;
	}
	ended_.notify_all();
	thread_.join();
}

std::unique_ptr<Started> ServerTest::start_client(const std::string &text,
                                                  const Launch &how)
{
	auto client = std::make_unique<Started>(
		std::vector<std::string>{CLIENT_PATH, std::to_string(server->pid()),
	                                 text},
		how);
	// Set from outside once the client has been started, so its first instructions may run on
	// another processor.
	if (held_to)
		sched_setaffinity(client->pid(), sizeof *held_to, &*held_to);
	return client;
}

::testing::AssertionResult ServerTest::send_from_child(
	const std::vector<int> &bits, bool paced)
{
	const pid_t to = server->pid();
	support::ForkedChild child([&] {
		if (paced)
			return send_bits(to, bits) ? 0 : 1;
		// The kernel keeps one pending instance of such a signal, so without pacing equal bits may
		// merge and the server may receive fewer than were sent.
		for (int bit : bits)
			kill(to, bit ? SIGUSR1 : SIGUSR2);
		return 0;
	});
	if (child.wait(kLimit) != 0)
		return ::testing::AssertionFailure() << "the sending child failed";
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult ServerTest::clients_at_once(
	const std::vector<std::string> &texts, const std::vector<Launch> &hows)
{
	std::vector<std::unique_ptr<Started>> clients;
	// All the clients are started before the first is waited for, so that they compete for the
	// server. `hows` may be shorter than `texts`; the rest start with the defaults.
	for (size_t i = 0; i < texts.size(); i++)
		clients.push_back(start_client(texts[i], i < hows.size() ? hows[i] : Launch{}));
	for (size_t i = 0; i < texts.size(); i++) {
		Ended run = clients[i]->finish();
		if (run.status != 0)
			return ::testing::AssertionFailure()
			       << "client " << i << ": status " << run.status;
		if (auto echo = same_bytes(run.out, client_echo(texts[i])); !echo)
			return echo << " (client " << i << ")";
	}
	const std::vector<std::string> orders = lines_in_any_order(texts);
	if (server->wait_for_one_of(orders))
		return ::testing::AssertionSuccess();
	const std::string out = server->output();
	return same_bytes(out, closest(out, orders));
}

::testing::AssertionResult ServerTest::server_ends_with_lines_for(
	const std::string &text)
{
	if (server->wait_until([&](std::string_view out) {
		    return ends_with_lines_for(out, text);
	    }))
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure()
	       << "the server's last bytes: "
	       << ::testing::PrintToString(last_bytes(server->output()));
}

HeldTurn::HeldTurn(pid_t server)
{
	std::string path;
	if (turn_path(server, &path))
		fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	// Blocks until any other holder lets go. The lock belongs to the open file, so closing the
	// descriptor in release() gives it up.
	if (fd_ != -1 && flock(fd_, LOCK_EX) == -1)
		release();
}

void HeldTurn::release()
{
	if (fd_ != -1)
		close(fd_);
	fd_ = -1;
}

void ServerTest::hold_to(const cpu_set_t &cpus)
{
	// Clients started from now on follow through start_client(); those already running keep their
	// processors.
	held_to = cpus;
	sched_setaffinity(server->pid(), sizeof cpus, &cpus);
}

void mount_own_proc()
{
	// The mounts are made private before /proc is mounted, or the new one could spread to the
	// namespace this was copied from. Status 126 tells a failure here from the 127 of a failed
	// execve().
	if (unshare(CLONE_NEWNS) == -1
	    || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == -1
	    || mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr)
	               == -1)
		_exit(126);
}

std::string own_pid_namespace_refused()
{
	Ended probe = Started({"/bin/true"}, kOwnPidNamespace).finish();
	if (probe.status == 0)
		return "";
	return "no pid namespace with a /proc of its own can be made here (status "
	       + std::to_string(probe.status) + "; it needs root)";
}

InPidNamespaceOf::InPidNamespaceOf(pid_t pid)
{
	own_ = open("/proc/self/ns/pid", O_RDONLY | O_CLOEXEC);
	int its = open(proc_entry(pid, "ns/pid").c_str(), O_RDONLY | O_CLOEXEC);
	joined_ = own_ != -1 && its != -1 && setns(its, CLONE_NEWPID) == 0;
	if (its != -1)
		close(its);
}

InPidNamespaceOf::~InPidNamespaceOf()
{
	if (joined_)
		setns(own_, CLONE_NEWPID);
	if (own_ != -1)
		close(own_);
}

Launch preloaded(const std::string &library, std::vector<std::string> env)
{
	const char *asan = getenv("ASAN_OPTIONS");
	env.push_back("LD_PRELOAD=" + library);
	// AddressSanitizer otherwise refuses to start when a preloaded library comes before its
	// runtime. The option is appended, so those the test was given stay in force.
	env.push_back("ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "")
	              + ":verify_asan_link_order=0");
	return {env};
}

std::string client_says(const std::string &text)
{
	return std::filesystem::path(CLIENT_PATH).filename().string() + ": " + text
	       + "\n";
}

std::string waiting_notice(pid_t server)
{
	return client_says("waiting for another client sending to process "
	                   + std::to_string(server));
}

bool eventually(const std::function<bool()> &met, seconds limit)
{
	auto deadline = std::chrono::steady_clock::now() + limit;
	// The condition is tried before the clock, so it is asked at least once even with a limit of
	// 0.
	while (!met()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		pause_us(5000);
	}
	return true;
}

bool under_qemu()
{
	return !kEmulator.empty()
	       && std::filesystem::path(kEmulator[0]).filename().string().starts_with("qemu-");
}

std::vector<long> numbers_in(const std::string &path)
{
	std::ifstream in(path);
	std::vector<long> numbers;
	// Stops at the first thing that is not a number; a file that cannot be opened gives an empty
	// list.
	for (long n; in >> n;)
		numbers.push_back(n);
	return numbers;
}

std::vector<long> signals_for(const std::string &text)
{
	std::vector<long> signals;
	for (char c : text)
		for (int mask = 64; mask > 0; mask /= 2)
			signals.push_back((c & mask) ? SIGUSR1 : SIGUSR2);
	return signals;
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
		// The link of an anonymous file reads "/memfd:name (deleted)", so only the start of its
		// last part is compared.
		if (target.filename().string().starts_with(std::string("memfd:") + TURN_FILE_NAME))
			return true;
	}
	return false;
}

} // namespace programs
