// The server where containers put it: the first process of a pid namespace
// of its own, which names every sender from outside 0, and clients inside
// that namespace whose /proc is the host's or the namespace's own.

#include "programs.h"

#include "channel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace programs;

namespace {

// A signal that the server takes, or ignores, is over in microseconds; the
// limit only leaves room for a loaded machine.
constexpr seconds kPromptly{5};

class ServerInOwnPidNamespace : public ContainedServerTest {
protected:
	// Whether `texts`, sent one after another by clients outside the
	// namespace, each end well and arrive whole after what came before.
	::testing::AssertionResult
	outside_clients_send(const std::vector<std::string> &texts)
	{
		std::string all;
		for (const std::string &text : texts) {
			Ended run = start_client(text)->finish();
			if (run.status != 0)
				return ::testing::AssertionFailure()
				       << "status " << run.status << " for " << text
				       << ": " << run.err;
			all += text;
		}
		return server_wrote(server_lines("", all));
	}

	// The processes whose parent is the server, zombies included.
	std::vector<pid_t> server_children() const
	{
		return processes_where([this](pid_t pid) {
			return status_field(pid, "PPid:") == server->pid();
		});
	}

	// Runs `argv` to its end in the server's namespace.
	Ended run_inside(const std::vector<std::string> &argv, const Launch &how = {})
	{
		std::unique_ptr<Started> started;
		{
			InPidNamespaceOf inside(server->pid());
			if (!inside.joined())
				return {-1, "", "cannot join the server's pid namespace"};
			started = std::make_unique<Started>(argv, how);
		}
		return started->finish();
	}
};

// The server in its pid namespace, spinning or asleep between characters.
class InOwnPidNamespace : public InEachMode<ServerInOwnPidNamespace> {};

// The kernel tells the server that every bit from outside came from
// process 0, which never goes away: the sweep must not wait for it to.
TEST_P(InOwnPidNamespace, OutsideSenderKilledMidCharacterCostsOnlyThatCharacter)
{
	auto killed = std::make_unique<StalledSender>(
		server->pid(), std::vector<int>{1, 0, 1}, std::vector<int>{});
	ASSERT_TRUE(killed->stalled());
	killed.reset();
	// The first client starts the moment the killed sender is gone.
	EXPECT_TRUE(
		outside_clients_send({"Second text whole", "third", "and the fourth"}));
}

INSTANTIATE_TEST_SUITE_P(Programs, InOwnPidNamespace, each_mode(), by_mode);

// A SIGALRM that another process sends is no tick of the server's timer:
// taken for ticks, alarms every 20 ms would crowd the sweeps' marks into
// the last few hundred milliseconds, none of them a quiet time old, and
// the killed sender's half character would never be dropped. The alarms
// go on for the whole test.
TEST_F(ServerInOwnPidNamespace,
       OutsideSenderKilledMidCharacterIsDroppedWhileAnotherProcessSendsSigalrm)
{
	const pid_t to = server->pid();
	support::ForkedChild alarms([to]() -> int {
		const timespec every = {0, 20'000'000};
		for (;;) {
			kill(to, SIGALRM);
			nanosleep(&every, nullptr);
		}
	});
	auto killed = std::make_unique<StalledSender>(
		server->pid(), std::vector<int>{1, 0, 1}, std::vector<int>{});
	ASSERT_TRUE(killed->stalled());
	killed.reset();
	EXPECT_TRUE(outside_clients_send({"Hi"}));
}

// What a client stopped mid-text had echoed: each bit digit is echoed
// just before its signal goes out. Its text has no newline.
struct Echoed {
	size_t begun = 0;  // characters, the last one among them
	size_t digits = 0; // bit digits of the last one
};

Echoed echoed(const std::string &out)
{
	size_t last_line = out.rfind('\n');
	if (last_line == std::string::npos)
		return {};
	return {static_cast<size_t>(std::count(out.begin(), out.end(), '\n')),
	        out.size() - last_line - 1};
}

// An outside client waits its turn behind another, which is killed partway
// through a character after the waiting one has waited longer than its own
// wait before the first signal. The killed client's bits came from 0 just
// before, as the waiting client's will: had the waiting client counted its
// wait for the turn as that wait, its bits would join the half character
// and its text would arrive shifted.
TEST_F(ServerInOwnPidNamespace, ClientWaitingBehindOneKilledMidCharacterArrivesWhole)
{
	const std::string long_text = printable_text(6000, 56);
	const std::string text = printable_text(40, 57);
	std::unique_ptr<Started> holder = start_client(long_text);
	ASSERT_TRUE(
		server->wait_until([](std::string_view out) { return !out.empty(); }));
	std::unique_ptr<Started> client = start_client(text);
	ASSERT_TRUE(eventually([&] { return has_turn_open(client->pid()); }));
	auto waits_from = std::chrono::steady_clock::now();
	ASSERT_TRUE(eventually(
		[&] { return client->err_so_far() == waiting_notice(server->pid()); }));
	// Longer than an outside client waits before its first signal.
	std::this_thread::sleep_until(waits_from + kPastAClocksWait);
	// Between two of its signals at most one digit is echoed and not sent:
	// with two echoed, and at least one not yet, one bit of the character
	// at least is out and one at least is not.
	Echoed at;
	ASSERT_TRUE(eventually([&] {
		kill(holder->pid(), SIGSTOP);
		if (!eventually([&] { return stopped_with_pending(holder->pid(), 0); }))
			return false;
		at = echoed(holder->out_so_far());
		if (at.digits >= 2 && at.digits < static_cast<size_t>(CHARACTER_BITS))
			return true;
		kill(holder->pid(), SIGCONT);
		return false;
	}));
	holder.reset();
	Ended run = client->finish();
	EXPECT_EQ(run.status, 0) << run.err;
	const std::string lines = server_lines("",
	                                       long_text.substr(0, at.begun - 1) + text);
	EXPECT_TRUE(server_wrote(lines));
}

// The sweep runs on its own schedule, also while the server's main loop
// waits in a write: otherwise the next outside client's bits would join the
// killed sender's, and every character of its text would come out shifted.
TEST_F(ServerInOwnPidNamespace,
       OutsideSenderKilledMidCharacterIsDroppedWhileTheServerIsBehind)
{
	server->hold_output();
	const std::string before = printable_text(200, 56);
	EXPECT_EQ(start_client(before)->finish().status, 0);
	ASSERT_TRUE(server->wait_output_full());
	auto killed = std::make_unique<StalledSender>(
		server->pid(), std::vector<int>{1, 0, 1}, std::vector<int>{});
	ASSERT_TRUE(killed->stalled());
	killed.reset();
	// Held in write(), the server goes to sleep again after each signal it
	// wakes for, and nothing but its own timer signals it now: twenty
	// sleeps are two seconds of ticks, twice the quiet time.
	const long slept = status_field(server->pid(), "voluntary_ctxt_switches:");
	EXPECT_TRUE(eventually([&] {
		return status_field(server->pid(), "voluntary_ctxt_switches:") - slept
		       >= 20;
	})) << "the server did not wake while its output was full";
	const std::string text = "arrives whole";
	EXPECT_EQ(start_client(text)->finish().status, 0);
	server->release_output();
	EXPECT_TRUE(server_wrote(server_lines("", before + text)));
}

// The first process of a pid namespace is the parent of every orphan there,
// and the kernel keeps each that ends as a zombie until that parent reaps
// it. The server's own output stays as it was.
TEST_F(ServerInOwnPidNamespace, ReapsOrphansThatEndAfterItAdoptedThem)
{
	int hold[2];
	ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
	// Five orphans that end when the pipe's last writer, this test, closes it.
	Ended run = run_inside(
		{"/bin/sh", "-c", "for i in 1 2 3 4 5; do cat <&3 >/dev/null & done"},
		{.setup = [fd = hold[0]] { dup2(fd, 3); }});
	close(hold[0]);
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(server_children().size(), 5u) << "the server adopted the orphans";
	close(hold[1]);
	EXPECT_TRUE(eventually([&] { return server_children().empty(); }));
	EXPECT_EQ(server->output(), "");
}

// A child that ended before its parent is handed to the server a zombie.
TEST_F(ServerInOwnPidNamespace, ReapsAZombieItAdopts)
{
	std::optional<support::ForkedChild> parent;
	{
		InPidNamespaceOf inside(server->pid());
		ASSERT_TRUE(inside.joined());
		parent.emplace([] {
			pid_t orphan = fork();
			if (orphan == 0)
				_exit(0);
			siginfo_t ended;
			return waitid(P_PID, orphan, &ended, WEXITED | WNOWAIT);
		});
	}
	EXPECT_EQ(parent->wait(kLimit), 0);
	EXPECT_TRUE(eventually([&] { return server_children().empty(); }));
}

struct Ending {
	const char *name;
	int signum;
	bool from_inside; // sent by a process in the server's namespace
};

PRINT_BY_NAME(Ending);

class FirstProcessEnds
    : public InEachMode<ServerInOwnPidNamespace, std::tuple<Mode, Ending>> {};

// Pid 1 of a namespace gets no default action for a signal it does not
// catch; the server ends as it would anywhere else, saying nothing more.
TEST_P(FirstProcessEnds, OnTheSignalWithTheStatusAShellShows)
{
	const Ending &ending = the_case();
	if (ending.from_inside) {
		// The kernel ends the sender too, with the namespace's first process.
		auto kill_one = [signum = ending.signum] { kill(1, signum); };
		(void)run_inside({"/bin/true"}, {.setup = kill_one});
	} else {
		ASSERT_EQ(kill(server->pid(), ending.signum), 0);
	}
	EXPECT_EQ(server->end_status(kPromptly), 128 + ending.signum);
	EXPECT_EQ(server->output(), "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Programs, FirstProcessEnds,
	each_mode_with(Ending{"TermFromOutside", SIGTERM, false},
	               Ending{"IntFromOutside", SIGINT, false},
	               Ending{"HupFromOutside", SIGHUP, false},
	               Ending{"TermFromInside", SIGTERM, true}),
	by_mode);
// clang-format on

struct Inside {
	const char *name;
	Launch how;
};

PRINT_BY_NAME(Inside);

class ClientInside : public ServerInOwnPidNamespace,
		     public ::testing::WithParamInterface<Inside> {};

// A client inside the server's namespace names it 1. Through the host's
// /proc, /proc/1 is the host's first process; the client's handle on the
// server tells it the pid by which that /proc names the server, so it
// reads the server's own record and takes its turn there too.
TEST_P(ClientInside, SendsWithTheServersRecordWhateverProcItSees)
{
	const std::string text = printable_text(50, 55);
	Ended run = run_inside({CLIENT_PATH, "1", text}, GetParam().how);
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.err, "");
	EXPECT_TRUE(same_bytes(run.out, client_echo(text)));
	EXPECT_TRUE(server->wait_for(server_lines("", text)));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Programs, ClientInside,
	::testing::Values(
		Inside{"WithTheHostsProc", {}},
		Inside{"WithTheNamespacesProc", {.setup = mount_own_proc}}),
	by_name);
// clang-format on

// Each mount of /proc is a file system of its own, whose files are not
// those of another: a lock on one of them is no turn for clients that see
// the server through another /proc.
using ProcMounts = ServerTest;

TEST_F(ProcMounts, ClientsSeeingTheServerThroughDifferentOnesShareTheTurn)
{
	if (std::string why = own_pid_namespace_refused(); !why.empty())
		GTEST_SKIP() << why;
	const std::vector<std::string> texts = {printable_text(300, 51),
	                                        printable_text(300, 52)};
	EXPECT_TRUE(clients_at_once(texts, {{}, {.setup = mount_own_proc}}));
}

// The client inside names the server 1, the one outside by its id here.
// The text inside lasts longer than the outside client's wait before its
// first signal, so that without a shared turn the two would overlap.
TEST_F(ServerInOwnPidNamespace, ClientsInsideAndOutsideShareTheTurn)
{
	const std::string inside_text = printable_text(1500, 53);
	const std::string outside_text = printable_text(300, 54);
	std::unique_ptr<Started> inside_client;
	{
		InPidNamespaceOf inside(server->pid());
		ASSERT_TRUE(inside.joined());
		inside_client = std::make_unique<Started>(
			std::vector<std::string>{CLIENT_PATH, "1", inside_text},
			Launch{.setup = mount_own_proc});
	}
	std::unique_ptr<Started> outside_client = start_client(outside_text);
	EXPECT_EQ(inside_client->finish().status, 0);
	EXPECT_EQ(outside_client->finish().status, 0);
	EXPECT_TRUE(
		server->wait_for_one_of({server_lines("", inside_text + outside_text),
	                                 server_lines("", outside_text + inside_text)}));
}

} // namespace
