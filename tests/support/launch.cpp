#include "launch.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

extern char **environ;

namespace programs {

namespace {

// This process's environment with each "NAME=value" of `changes` set.
std::vector<std::string> environment_with(const std::vector<std::string> &changes)
{
	auto changed = [&changes](std::string_view entry) {
		std::string_view name = entry.substr(0, entry.find('=') + 1);
		return std::any_of(
			changes.begin(), changes.end(),
			[name](const std::string &c) { return c.starts_with(name); });
	};
	std::vector<std::string> env;
	for (char **entry = environ; *entry != nullptr; entry++)
		if (!changed(*entry))
			env.emplace_back(*entry);
	env.insert(env.end(), changes.begin(), changes.end());
	return env;
}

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
	return static_cast<pid_t>(
		syscall(SYS_clone, CLONE_NEWPID | SIGCHLD, nullptr, nullptr, nullptr, 0));
}

// Whether `path` names a program of this build (the server, the client or
// server_lines), perhaps through a link.
bool of_this_build(const std::string &path)
{
	namespace fs = std::filesystem;
	std::error_code none;
	fs::path real = fs::canonical(path, none);
	return !real.empty()
	       && (real == fs::canonical(SERVER_PATH, none)
	           || real == fs::canonical(CLIENT_PATH, none)
	           || real == fs::canonical(SERVER_LINES_PATH, none));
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
	if (under_qemu() && preload != env.end()) {
		line.insert(line.end(), {"-E", *preload});
		env.erase(preload);
	}
	line.insert(line.end(), argv.begin(), argv.end());
	return line;
}

// The line "<name>: <text>" of the program at `path`.
std::string said_by(const char *path, const std::string &text)
{
	return std::filesystem::path(path).filename().string() + ": " + text + "\n";
}

std::string contents(int fd)
{
	std::string bytes;
	char chunk[65536];
	ssize_t got;
	for (off_t at = 0; (got = pread(fd, chunk, sizeof chunk, at)) > 0; at += got)
		bytes.append(chunk, static_cast<size_t>(got));
	return bytes;
}

} // namespace

pid_t spawn(const std::vector<std::string> &argv, const Launch &how, int out, int err)
{
	std::vector<std::string> env = environment_with(how.env);
	std::vector<std::string> line = command_line(argv, env);
	std::vector<char *> args = pointers(line);
	std::vector<char *> envp = pointers(env);
	pid_t parent = getpid();
	pid_t pid = start_child(how.own_pid_namespace);
	if (pid != 0)
		return pid;
	dup2(out, 1);
	dup2(err, 2);
	if (how.setup)
		how.setup();
	// After the setup, which may change the credentials and so clear it.
	support::end_with_parent(parent);
	execve(args[0], args.data(), envp.data());
	_exit(127);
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
	if (out_ != -1 && err_ != -1)
		pid_ = spawn(argv, how, how.out != -1 ? how.out : out_, err_);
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

std::chrono::microseconds Started::cpu_so_far() const
{
	std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
	std::string line;
	if (pid_ <= 0 || !std::getline(stat, line)
	    || line.rfind(')') == std::string::npos)
		return {};
	// utime and stime are the 12th and 13th fields after the command's ')'.
	std::istringstream fields(line.substr(line.rfind(')') + 1));
	std::string skipped;
	for (int field = 0; field < 11; field++)
		fields >> skipped;
	long long user = 0, system = 0;
	fields >> user >> system;
	return std::chrono::microseconds((user + system) * 1'000'000
	                                 / sysconf(_SC_CLK_TCK));
}

Ended Started::finish(seconds limit)
{
	if (pid_ <= 0)
		return {-1, "", "not started"};
	rusage used{};
	int status = support::reap_within(pid_, limit, &used);
	cpu_ = std::chrono::seconds(used.ru_utime.tv_sec + used.ru_stime.tv_sec)
	       + std::chrono::microseconds(used.ru_utime.tv_usec + used.ru_stime.tv_usec);
	pid_ = -1;
	return {status, contents(out_), contents(err_)};
}

bool under_qemu()
{
	return !kEmulator.empty()
	       && std::filesystem::path(kEmulator[0])
	                  .filename()
	                  .string()
	                  .starts_with("qemu-");
}

std::string client_says(const std::string &text)
{
	return said_by(CLIENT_PATH, text);
}

std::string server_says(const std::string &text)
{
	return said_by(SERVER_PATH, text);
}

std::string waiting_notice(pid_t server)
{
	return client_says("waiting for another client sending to process "
	                   + std::to_string(server));
}

std::string ended_notice(pid_t server, size_t sent, size_t length)
{
	return client_says("process " + std::to_string(server) + " has ended after "
	                   + std::to_string(sent) + " of " + std::to_string(length)
	                   + (length == 1 ? " character" : " characters"));
}

std::string not_a_pid(const std::string &arg)
{
	return client_says("not a positive process id: '" + arg + "'");
}

} // namespace programs
