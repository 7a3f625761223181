// Clients outside the pid namespace of their server, which names them all
// 0, when they stall in the middle of a character, when their server ends
// while they wait, and when another process takes the pid of the server
// they were sending to.

#include "programs.h"

#include "channel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace programs;

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Longer than a server takes to drop what sender 0 left half done: its
// quiet second and two sweeps, with room for a loaded machine.
constexpr milliseconds kPastTheDrop{2500};
static_assert(kPastTheDrop > std::chrono::nanoseconds(LATEST_DROP_NS));

class OutsideClient : public ContainedServerTest {
protected:
	// Whether the client sent `text` whole, its echo and the server's lines
	// exactly what they would have been without a stall.
	::testing::AssertionResult arrived_whole(Started &client, const std::string &text,
	                                         const std::string &echo_prefix = "")
	{
		Ended run = client.finish();
		if (run.status != 0 || !run.err.empty())
			return ::testing::AssertionFailure()
			       << "status " << run.status << ", said " << run.err;
		if (auto echo = same_bytes(echo_prefix + run.out, client_echo(text)); !echo)
			return echo;
		return server_wrote(server_lines("", text));
	}
};

struct Stall {
	const char *name;
	const char *text;
	int after; // the signals sent before it
};

PRINT_BY_NAME(Stall);

class OutsideClientStopped : public OutsideClient,
                             public ::testing::WithParamInterface<Stall> {};

// Stopped (Ctrl-Z) in the middle of a character for longer than the
// server keeps half a character of sender 0, the client sends that
// character again from its first bit once it goes on.
TEST_P(OutsideClientStopped, PastTheDropStillArrivesWhole)
{
	const Stall &stall = GetParam();
	Started client({CLIENT_PATH, std::to_string(server->pid()), stall.text},
	               preloaded(CLIENT_KILLS_PATH, {"CLIENT_KILLS_STOP_SELF_AFTER="
	                                                 + std::to_string(stall.after)}));
	ASSERT_TRUE(eventually([&] { return is_stopped_process(client.pid()); }));
	std::this_thread::sleep_for(kPastTheDrop);
	kill(client.pid(), SIGCONT);
	EXPECT_TRUE(arrived_whole(client, stall.text));
}

// 'H' is 1001000: its first signal is a SIGUSR1 that a SIGUSR2 follows
// without a look at the server; the tenth is the third of 'i'.
INSTANTIATE_TEST_SUITE_P(Programs, OutsideClientStopped,
                         ::testing::Values(Stall{"AfterASigusr1", "Hi", 1},
                                           Stall{"InTheSecondCharacter", "Hi there", 10}),
                         by_name);

// A reader that takes none of the echo for a while blocks the client in
// its echo of a bit, in the middle of a character: its pipe is one page
// that holds, after what the test puts there first, the echo of the
// first character and three bit digits of the second.
TEST_F(OutsideClient, WhoseEchoIsBlockedPastTheDropStillArrivesWhole)
{
	const std::string text = "Hi, slow reader";
	const std::string echo = client_echo(text);
	int ends[2];
	ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
	fcntl(ends[1], F_SETPIPE_SZ, sysconf(_SC_PAGESIZE));
	const size_t room = client_echo("H").size() + client_echo("i").find('\n') + 1 + 3;
	const std::string filler(static_cast<size_t>(fcntl(ends[1], F_GETPIPE_SZ)) - room, '.');
	ASSERT_EQ(write(ends[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
	Started client({CLIENT_PATH, std::to_string(server->pid()), text}, {.out = ends[1]});
	close(ends[1]);
	auto full = [&] {
		int queued = 0;
		return ioctl(ends[0], FIONREAD, &queued) == 0
		       && queued == static_cast<int>(filler.size() + room);
	};
	ASSERT_TRUE(eventually(full));
	std::this_thread::sleep_for(kPastTheDrop);
	std::string out;
	char chunk[4096];
	for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;)
		out.append(chunk, static_cast<size_t>(got));
	close(ends[0]);
	ASSERT_TRUE(out.starts_with(filler));
	EXPECT_TRUE(arrived_whole(client, text, out.substr(filler.size())));
}

// The client waits a while before its first signal, so that what a client
// killed before it left half done is dropped; it watches the server all
// the while.
TEST_F(OutsideClient, EndsWithinASecondOfItsServerDuringItsFirstWait)
{
	Started client({CLIENT_PATH, std::to_string(server->pid()), "Hi"});
	ASSERT_TRUE(eventually([&] { return has_turn_open(client.pid()); }));
	auto killed = steady_clock::now();
	server->kill_now(false);
	Ended run = client.finish();
	EXPECT_LT(steady_clock::now() - killed, std::chrono::seconds(1));
	EXPECT_EQ(run.status, 1);
	EXPECT_EQ(run.err, ended_notice(server->pid(), 0, 2));
	// The header of the first character and its first bit digit.
	EXPECT_EQ(run.out, client_echo("H").substr(0, client_echo("H").find('\n') + 2));
}

// The host pid of the process whose id in its own pid namespace, that of
// `beside`, is `inner`; 0 when there is none.
pid_t host_pid_of(pid_t inner, pid_t beside)
{
	std::error_code none;
	auto pid_namespace = [&none](pid_t pid) {
		return std::filesystem::read_symlink(proc_entry(pid, "ns/pid"), none);
	};
	const auto own = pid_namespace(beside);
	const std::vector<pid_t> found = processes_where([&](pid_t pid) {
		return pid != inner && own_namespace_pid(pid) == inner && pid_namespace(pid) == own;
	});
	return found.empty() ? 0 : found.front();
}

// A client stopped between a SIGUSR1 and the SIGUSR2 it sends after it
// without a look, while its server is killed and another process is given
// the server's pid: the client must not signal that process. Everything
// happens in a pid namespace of the test's, whose pids it can steer, and
// the test starts no thread there, as the kernel refuses one.
TEST(ReusedPid, AStoppedClientSignalsNoProcessThatTookItsServersPid)
{
	if (std::string why = own_pid_namespace_refused(); !why.empty())
		GTEST_SKIP() << why;
	Started first({"/bin/sleep", "3600"}, {.own_pid_namespace = true});
	InPidNamespaceOf inside(first.pid());
	ASSERT_TRUE(inside.joined());
	auto server = std::make_unique<Started>(std::vector<std::string>{SERVER_PATH});
	ASSERT_TRUE(eventually([&] {
		return (state_of(server->pid()).caught & USER_SIGNALS) == USER_SIGNALS;
	}));
	const pid_t inner = own_namespace_pid(server->pid());
	// With the namespace's /proc, where its own pid names it, as the
	// sanitizers' runtime needs.
	Launch stopping = preloaded(CLIENT_KILLS_PATH, {"CLIENT_KILLS_STOP_SELF_AFTER=1"});
	stopping.setup = mount_own_proc;
	Started client({CLIENT_PATH, std::to_string(inner), "H"}, stopping);
	ASSERT_TRUE(eventually([&] { return is_stopped_process(client.pid()); }, seconds(10)))
		<< client.err_so_far();
	server.reset();
	// The next process of the namespace takes the server's pid.
	const std::string take = "echo " + std::to_string(inner - 1)
	                         + " >/proc/sys/kernel/ns_last_pid || exit 1; /bin/sleep 3600 &";
	Ended steered = Started({"/bin/sh", "-c", take}).finish();
	if (steered.status != 0)
		GTEST_SKIP() << "cannot steer the namespace's pids: " << steered.err;
	// Once it sleeps as `sleep`, it is no longer the shell's child on its
	// way there.
	pid_t taker = 0;
	auto name_of = [](pid_t pid) {
		std::string name;
		std::getline(std::ifstream(proc_entry(pid, "comm")), name);
		return name;
	};
	ASSERT_TRUE(eventually([&] {
		return (taker = host_pid_of(inner, first.pid())) != 0 && name_of(taker) == "sleep"
		       && state_of(taker).state == 'S';
	}));
	kill(client.pid(), SIGCONT);
	Ended run = client.finish();
	EXPECT_EQ(run.status, 1);
	EXPECT_EQ(run.err, ended_notice(inner, 0, 1));
	EXPECT_EQ(state_of(taker).state, 'S') << "the process that took the pid was signalled";
}

} // namespace
