// Clients outside the pid namespace of their server, which names them all
// 0, when they stall in the middle of a character, when their server ends
// while they wait, and when another process takes the pid of the server
// they were sending to; and, beside them, a client stopped in the middle
// of a character in its server's own namespace.

#include "programs.h"

#include "channel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

using namespace programs;

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Long enough for a client to take it for a stall (it may leave one under
// half the quiet time unnoticed), and short of the quiet time itself: the
// server still holds the half character when the client goes on.
constexpr milliseconds kWithinTheQuiet{700};
static_assert(kWithinTheQuiet < std::chrono::nanoseconds(SENDER_QUIET_NS));

using OutsideClient = ContainedServerTest;

struct Stall {
	const char *name;
	bool outside; // the server is pid 1 of a namespace of its own: sender 0
	const char *text;
	int after;           // the signals sent before it
	milliseconds length; // how long the client stays stopped
	bool by_clocks;      // its server keeps no word, as an earlier release's
};

PRINT_BY_NAME(Stall);

class ClientStopped : public ServerTest, public ::testing::WithParamInterface<Stall> {
protected:
	void SetUp() override
	{
		if (GetParam().outside)
			start_in_own_pid_namespace(
				GetParam().by_clocks
					? preloaded(SERVER_FAILS_PATH,
			                            {"SERVER_FAILS=ftruncate"})
						  .env
					: std::vector<std::string>{});
		else
			ServerTest::SetUp();
	}
};

// Stopped (Ctrl-Z) in the middle of a character, and continued, the
// client sends its text whole, and echoes it once: what the server held of
// that character is completed, or dropped and sent again from its first
// bit, never taken twice; as the server's word shows what it holds, or by
// the clock where it keeps none.
TEST_P(ClientStopped, AndContinuedArrivesWhole)
{
	const Stall &stall = GetParam();
	Started client({CLIENT_PATH, std::to_string(server->pid()), stall.text},
	               stopping_itself_after(stall.after));
	ASSERT_TRUE(eventually([&] { return is_stopped_process(client.pid()); }));
	// The stop's length is the case's, not a wait for a condition.
	std::this_thread::sleep_for(stall.length);
	kill(client.pid(), SIGCONT);
	EXPECT_TRUE(arrived_whole(client, stall.text));
}

// 'H' is 1001000: its first signal is a SIGUSR1 that a SIGUSR2 follows
// without a look at the server; the tenth is the third of 'i'. A server of
// the client's own namespace names it by its pid, and keeps what it has of
// a character for as long as the client lives.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Programs, ClientStopped,
	::testing::Values(
		Stall{"OutsidePastTheDropAfterASigusr1", true, "Hi", 1, kPastTheDrop, false},
		Stall{"OutsidePastTheDropInTheSecondCharacter", true, "Hi there", 10, kPastTheDrop,
	              false},
		Stall{"OutsideWithinTheQuietTime", true, "Hi", 3, kWithinTheQuiet, false},
		Stall{"InItsServersNamespace", false, "Hi", 3, kWithinTheQuiet, false},
		Stall{"OutsidePastTheDropAfterASigusr1ByClocks", true, "Hi", 1, kPastTheDrop, true},
		Stall{"OutsidePastTheDropInTheSecondCharacterByClocks", true, "Hi there", 10,
	              kPastTheDrop, true},
		Stall{"OutsideWithinTheQuietTimeByClocks", true, "Hi", 3, kWithinTheQuiet, true}),
	by_name);
// clang-format on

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
	const std::string filler(static_cast<size_t>(fcntl(ends[1], F_GETPIPE_SZ)) - room,
	                         '.');
	ASSERT_EQ(write(ends[1], filler.data(), filler.size()),
	          static_cast<ssize_t>(filler.size()));
	Started client({CLIENT_PATH, std::to_string(server->pid()), text},
	               {.out = ends[1]});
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

// The client sends nothing while the server holds a half character of
// sender 0, here that of a sender stalled outside the namespace, and the
// server stopped before it could drop it; it watches the server all the
// while.
TEST_F(OutsideClient, EndsWithinASecondOfItsServerWhileItWaitsForAHalfCharacterToGo)
{
	StalledSender stalled(server->pid(), {1, 0, 1}, {});
	ASSERT_TRUE(stalled.stalled());
	ASSERT_EQ(kill(server->pid(), SIGSTOP), 0);
	Started client({CLIENT_PATH, std::to_string(server->pid()), "Hi"});
	ASSERT_TRUE(eventually([&] { return has_turn_open(client.pid()); }));
	auto killed = steady_clock::now();
	server->kill_now(false);
	Ended run = client.finish();
	EXPECT_LT(steady_clock::now() - killed, std::chrono::seconds(1));
	EXPECT_EQ(run.status, 1);
	EXPECT_EQ(run.err, ended_notice(server->pid(), 0, 2));
	EXPECT_EQ(run.out, "");
}

// Without process handles (a kernel before 5.3, where pidfd_open fails
// with ENOSYS) the client signals with kill() and watches the server
// through its record; it still sleeps through its long waits, here for the
// stopped server to take its first signal, and needs a processor for a
// small part of them. One that spun through them would use one all along:
// the server, stopped, leaves it one to spin on.
TEST_F(OutsideClient, WithoutProcessHandlesSleepsThroughItsWaits)
{
	if (std::string why = failing_syscall_refused(); !why.empty())
		GTEST_SKIP() << why;
	ASSERT_EQ(kill(server->pid(), SIGSTOP), 0);
	ASSERT_TRUE(eventually([&] { return stopped_with_pending(server->pid(), 0); }));
	Started client({CLIENT_PATH, std::to_string(server->pid()), "Hi"},
	               {.setup = failing_syscall(SYS_pidfd_open, ENOSYS)});
	// The first signal of 'H' is a SIGUSR1, which a SIGUSR2 may join.
	ASSERT_TRUE(eventually([&] {
		t_process_state seen = state_of(server->pid());
		return is_stopped(&seen)
		       && (seen.pending & (uint64_t{1} << (SIGUSR1 - 1))) != 0;
	}));
	EXPECT_FALSE(has_process_handle_open(client.pid()));
	// The wait measured: how long the server is kept stopped, not a wait
	// for anything.
	constexpr milliseconds kWait{600};
	auto used_before = client.cpu_so_far();
	std::this_thread::sleep_for(kWait);
	auto used = std::chrono::duration_cast<milliseconds>(client.cpu_so_far()
	                                                     - used_before);
	kill(server->pid(), SIGCONT);
	EXPECT_TRUE(arrived_whole(client, "Hi"));
	EXPECT_LT(used, kWait / 3) << "of processor time while the server was stopped";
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
		return pid != inner && own_namespace_pid(pid) == inner
		       && pid_namespace(pid) == own;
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
	Launch stopping = stopping_itself_after(1);
	stopping.setup = mount_own_proc;
	Started client({CLIENT_PATH, std::to_string(inner), "H"}, stopping);
	ASSERT_TRUE(
		eventually([&] { return is_stopped_process(client.pid()); }, seconds(10)))
		<< client.err_so_far();
	server.reset();
	// The next process of the namespace takes the server's pid.
	const std::string take =
		"echo " + std::to_string(inner - 1)
		+ " >/proc/sys/kernel/ns_last_pid || exit 1; /bin/sleep 3600 &";
	Ended steered = Started({"/bin/sh", "-c", take}).finish();
	if (steered.status != 0)
		GTEST_SKIP() << "cannot steer the namespace's pids: " << steered.err;
	// Once it sleeps as `sleep`, it is no longer the shell's child on its
	// way there.
	pid_t taker = 0;
	ASSERT_TRUE(eventually([&] {
		return (taker = host_pid_of(inner, first.pid())) != 0
		       && name_of(taker) == "sleep" && state_of(taker).state == 'S';
	}));
	kill(client.pid(), SIGCONT);
	Ended run = client.finish();
	EXPECT_EQ(run.status, 1);
	EXPECT_EQ(run.err, ended_notice(inner, 0, 1));
	EXPECT_EQ(state_of(taker).state, 'S')
		<< "the process that took the pid was signalled";
}

} // namespace
