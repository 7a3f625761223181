// The real server and client, end to end, compared byte for byte.

#include "programs.h"

#include "channel.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

using namespace programs;

namespace {

// What the server should have written so far, built up by the test.
class Programs : public ServerTest {
protected:
	Ended client(const std::string &pid_arg, const std::string &text)
	{
		return Started({CLIENT_PATH, pid_arg, text}).finish();
	}
	Ended send(const std::string &text) { return start_client(text)->finish(); }
	// Sends `text`, which should arrive after `before`, echoed, with
	// success.
	::testing::AssertionResult arrives_intact(const std::string &before,
	                                          const std::string &text)
	{
		Ended run = send(text);
		if (run.status != 0 || !run.err.empty())
			return ::testing::AssertionFailure()
			       << "status " << run.status << ", " << run.err;
		if (auto echo = same_bytes(run.out, client_echo(text)); !echo)
			return echo << " (the echo)";
		expected += server_lines(before, text);
		return server_wrote(expected);
	}

	std::string expected;
};

struct OneText {
	const char *name;
	std::string text;
	std::string echo;  // the client's standard output
	std::string lines; // the server's, after its process id
	std::string kept;  // the server's text afterwards
};

PRINT_BY_NAME(OneText);

class EachText : public InEachMode<Programs, std::tuple<Mode, OneText>> {};

// A marker sent afterwards shows that nothing else reached the server, not
// even a stray bit, which would have put the marker out of step.
TEST_P(EachText, ClientEchoAndServerLinesAreExact)
{
	const OneText &c = the_case();
	Ended run = send(c.text);
	EXPECT_EQ(run.status, 0);
	EXPECT_TRUE(same_bytes(run.out, c.echo));
	EXPECT_EQ(run.err, "");
	EXPECT_TRUE(server_wrote(c.lines));
	expected = c.lines;
	EXPECT_TRUE(arrives_intact(c.kept, "."));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Programs, EachText,
	each_mode_with(
		OneText{"Hi", "Hi", "H 72 1001000\n1001000i 105 1101001\n1101001",
	                "1001000 H H\n1101001 i Hi\n", "Hi"},
		OneText{"BelowSixtyFour", "!", "! 33 100001\n0100001",
	                "100001 ! !\n", "!"},
		OneText{"SpaceAfterA", "a ",
	                "a 97 1100001\n1100001  32 100000\n0100000",
	                "1100001 a a\n100000   a \n", "a "},
		OneText{"PercentIsNoFormat", "%s%",
	                "% 37 100101\n0100101s 115 1110011\n1110011"
	                "% 37 100101\n0100101",
	                "100101 % %\n1110011 s %s\n100101 % %s%\n", "%s%"},
		OneText{"HighBytesLoseTheirTopBit", "\xC3\xA9",
	                "\xC3 -61 -111101\n1000011\xA9 -87 -1010111\n0101001",
	                "1000011 C C\n101001 ) C)\n", "C)"},
		OneText{"ByteOf128ArrivesAsNul", "\x80",
	                "\x80 -128 -10000000\n0000000", std::string("0 \0 \n", 5),
	                ""},
		OneText{"EmptyTextSendsNothing", "", "", "", ""}),
	by_mode);
// clang-format on

TEST_F(Programs, SecondTextIsAppendedToTheFirst)
{
	EXPECT_TRUE(arrives_intact("", "Hi"));
	EXPECT_TRUE(arrives_intact("Hi", "ok"));
	EXPECT_TRUE(server->output().ends_with("\n1101011 k Hiok\n"));
}

TEST_F(Programs, SevenZeroBitsPrintANulAndLeaveTheText)
{
	EXPECT_TRUE(arrives_intact("", "a"));
	ASSERT_TRUE(send_bits(server->pid(), bits_of('\0')));
	expected += std::string("0 \0 a\n", 6);
	EXPECT_TRUE(server_wrote(expected));
	EXPECT_TRUE(arrives_intact("a", "b"));
}

TEST_F(Programs, ProcessIdIsReadAsZalAtoiReadsIt)
{
	std::string pid = std::to_string(server->pid());
	const std::string forms[] = {" \t\n+" + pid, pid + "abc", "000" + pid,
	                             pid + " 1"};
	std::string before;
	for (const std::string &form : forms) {
		Ended run = client(form, "x");
		EXPECT_EQ(run.status, 0) << form;
		expected += server_lines(before, "x");
		before += "x";
	}
	EXPECT_TRUE(server_wrote(expected));
}

// What the client says when it sends to process `pid` without a turn, as
// it cannot use the server's descriptors for the reason `why`.
std::string without_a_turn(const std::string &pid, const std::string &why)
{
	return client_says(
		"sending without a turn to process " + pid
		+ ", so the text may mix with another client's: cannot use /proc/" + pid
		+ "/fd: " + why);
}

// Writes `text` to the file at `path`; safe in a forked child.
bool put(const char *path, const std::string &text)
{
	int fd = open(path, O_WRONLY);
	bool put = fd != -1
	           && write(fd, text.data(), text.size())
	                      == static_cast<ssize_t>(text.size());
	if (fd != -1)
		close(fd);
	return put;
}

// An empty tmpfs over the server's directory in /proc, in a mount namespace
// of the client's own, shows it nothing of the server: neither its state
// nor its turn. Only root, or a user who may create user
// namespaces, can make one: anyone else sees the child end with 126.
// Plain pauses cannot promise that a busy server takes every signal, so
// what counts is what the client sent.
TEST_F(Programs, WithoutProcTheClientWarnsAndSendsWithPlainPauses)
{
	PrivateDir dir;
	const std::string sent = dir.path() + "/sent";
	const std::string self = std::to_string(geteuid());
	const std::string map = self + " " + self + " 1";
	const std::string pid = std::to_string(server->pid());
	const std::string hidden = "/proc/" + pid;
	auto hide_proc = [&map, &hidden] {
		bool own_namespace = unshare(CLONE_NEWNS) == 0
		                     || (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0
		                         && put("/proc/self/setgroups", "deny")
		                         && put("/proc/self/uid_map", map));
		if (!own_namespace
		    || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == -1
		    || mount("none", hidden.c_str(), "tmpfs", 0, nullptr) == -1)
			_exit(126);
	};
	Launch how = preloaded(CLIENT_KILLS_PATH, {"CLIENT_KILLS_OUT=" + sent});
	how.setup = hide_proc;
	Ended run = Started({CLIENT_PATH, pid, "Hi"}, how).finish();
	if (run.status == 126)
		GTEST_SKIP() << "no mount namespace can be made here";
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.err, client_says("sending with plain pauses to process " + pid
	                               + ": cannot read /proc/" + pid
	                               + "/status: No such file or directory")
	                           + without_a_turn(pid, "No such file or directory"));
	EXPECT_EQ(run.out, client_echo("Hi"));
	EXPECT_EQ(numbers_in(sent), signals_for("Hi"));
}

// A client in a user namespace of its own may signal the server and read
// its record, but the kernel lets it read none of the server's descriptors:
// it has no turn, and says what failed and what that costs.
TEST_F(Programs, InAUserNamespaceOfItsOwnTheClientSaysItHasNoTurn)
{
	const std::string self = std::to_string(geteuid());
	const std::string map = self + " " + self + " 1";
	const std::string pid = std::to_string(server->pid());
	auto own_user_namespace = [&map] {
		if (unshare(CLONE_NEWUSER) == -1 || !put("/proc/self/setgroups", "deny")
		    || !put("/proc/self/uid_map", map))
			_exit(126);
	};
	Ended run = Started({CLIENT_PATH, pid, "Hi"}, {.setup = own_user_namespace})
	                    .finish();
	if (run.status == 126)
		GTEST_SKIP() << "no user namespace can be made here";
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.err, without_a_turn(pid, "Permission denied"));
	EXPECT_EQ(run.out, client_echo("Hi"));
	EXPECT_TRUE(server_ends_with_lines_for("Hi"));
}

// The client sleeps through its pauses: on an idle machine it needs a
// processor for a small part of the time it takes, and a loaded one only
// gives it less. One that spun through its pauses would use it all along.
TEST_F(Programs, ClientSleepsThroughMostOfItsPauses)
{
	const std::string text = printable_text(300, 43);
	auto start = std::chrono::steady_clock::now();
	std::unique_ptr<Started> client = start_client(text);
	ASSERT_EQ(client->finish().status, 0);
	auto wall = std::chrono::steady_clock::now() - start;
	EXPECT_LT(client->cpu_time(), wall / 2)
		<< "of "
		<< std::chrono::duration_cast<std::chrono::milliseconds>(wall).count()
		<< " ms";
	EXPECT_TRUE(server_wrote(server_lines("", text)));
}

// Clients that share a terminal write there at once; a line written in
// one call cannot have another's bytes in its middle. This client says
// that it waits, then that the server has ended.
TEST_F(Programs, EachLineOnStandardErrorIsWrittenInOneCall)
{
	PrivateDir dir;
	const std::string sizes = dir.path() + "/sizes";
	HeldTurn turn(server->pid());
	ASSERT_TRUE(turn.held());
	std::unique_ptr<Started> client = start_client(
		"Hi", preloaded(STDERR_WRITES_PATH, {"STDERR_WRITES_OUT=" + sizes}));
	ASSERT_TRUE(eventually([&] { return !client->err_so_far().empty(); }));
	server->kill_now(true);
	turn.release();
	Ended run = client->finish();
	EXPECT_EQ(run.status, 1);
	std::vector<long> lines;
	for (size_t at = 0, end; (end = run.err.find('\n', at)) != run.err.npos;
	     at = end + 1)
		lines.push_back(static_cast<long>(end + 1 - at));
	EXPECT_EQ(lines.size(), 2u) << run.err;
	EXPECT_EQ(numbers_in(sizes), lines) << run.err;
}

// The kill clock stamps each signal the real client sends on entry to
// kill() and on return, and its exit; a pause runs from a return to the
// next entry. A loaded machine only makes pauses longer, so none may be
// shorter than the protocol's.
TEST_F(Programs, NoPauseAfterASignalIsShorterThan300Microseconds)
{
	PrivateDir dir;
	const std::string stamps = dir.path() + "/stamps";
	const std::string text = printable_text(100, 41);
	Launch clocked = preloaded(KILL_CLOCK_PATH, {"KILL_CLOCK_OUT=" + stamps});
	ASSERT_EQ(start_client(text, clocked)->finish().status, 0);
	std::ifstream in(stamps);
	std::vector<std::pair<int64_t, int64_t>> events;
	char kind;
	int64_t entry, back;
	while (in >> kind >> entry >> back)
		events.emplace_back(entry, back);
	ASSERT_EQ(events.size(), CHARACTER_BITS * text.size() + 1)
		<< "signals and the exit";
	for (size_t i = 1; i < events.size(); i++)
		ASSERT_GE(events[i].first - events[i - 1].second, PAUSE_NS)
			<< "ns after signal " << i;
}

// zal_atoi would read these as the server's own id.
TEST_F(Programs, ProcessIdThatWouldWrapIsRefused)
{
	int64_t pid = server->pid();
	for (int64_t wrapped : {pid + (INT64_C(1) << 32), pid + (INT64_C(1) << 33)}) {
		Ended run = client(std::to_string(wrapped), "x");
		EXPECT_EQ(run.status, 2);
		EXPECT_EQ(run.out, kUsage);
		EXPECT_EQ(run.err, not_a_pid(std::to_string(wrapped)));
	}
	EXPECT_TRUE(arrives_intact("", "ok"));
}

// What the server receives, whether it spins or sleeps between characters.
class BothModes : public InEachMode<Programs> {};

// Each line prints the whole text so far one byte per write, so the server
// falls far behind the client and must catch up without losing a bit.
TEST_P(BothModes, LongTextArrivesIntactThroughAPipe)
{
	EXPECT_TRUE(arrives_intact("", printable_text(2000, 12345)));
}

// With its output unread the server is held in write() while the client
// sends on: the queue keeps every character, and once the output is read
// the server prints them all, however many came while it was held.
TEST_P(BothModes, TextSentWhileTheOutputIsHeldArrivesWholeOnceItIsRead)
{
	server->hold_output();
	const std::string text = printable_text(300, 77);
	EXPECT_EQ(send(text).status, 0);
	ASSERT_TRUE(server->wait_output_full());
	server->release_output();
	EXPECT_TRUE(server_wrote(server_lines("", text)));
}

TEST_F(Programs, SenderThatStopsAfterThreeBitsDisturbsNoOne)
{
	ASSERT_TRUE(send_from_child({1, 0, 1}, true));
	EXPECT_TRUE(arrives_intact("", "Hi"));
}

// Whatever the burst made of itself, the client's text follows it whole.
TEST_P(BothModes, BurstWithoutPausesLeavesTheNextClientIntact)
{
	const std::vector<int> bits = random_bits(5000, 7);
	const std::string text = "still intact after the burst";
	ASSERT_TRUE(send_from_child(bits, false));
	EXPECT_EQ(send(text).status, 0);
	EXPECT_TRUE(server_ends_with_lines_for(text));
}

INSTANTIATE_TEST_SUITE_P(Programs, BothModes, each_mode(), by_mode);

struct Ending {
	const char *name;
	bool reaped; // else a zombie that its parent has not yet waited for
};

PRINT_BY_NAME(Ending);

class ServerEnds : public Programs, public ::testing::WithParamInterface<Ending> {};

// The text would take minutes; the client notices the end at its next
// signal instead of sending on into the void, and says how many characters
// had gone out whole: all but the one whose line it echoed last.
TEST_P(ServerEnds, WhileAClientSendsAndTheClientStopsWithStatusOne)
{
	std::unique_ptr<Started> client = start_client(printable_text(50'000, 5));
	ASSERT_TRUE(server->wait_until(
		[](std::string_view out) { return out.find('\n') != out.npos; }));
	const pid_t pid = server->pid();
	server->kill_now(GetParam().reaped);
	Ended run = client->finish();
	EXPECT_EQ(run.status, 1);
	const auto begun = static_cast<size_t>(
		std::count(run.out.begin(), run.out.end(), '\n'));
	EXPECT_GE(begun, 2u) << "a character was on the server's line";
	EXPECT_EQ(run.err, ended_notice(pid, begun - 1, 50'000));
}

// Whoever holds the turn, and in whatever state, a client waiting for it
// looks at the server at least every 100 ms, and is promised to end within
// a second of it; the limit leaves room for a loaded machine, where a
// client that only waited for the lock would wait for ever.
TEST_P(ServerEnds, WhileAClientWaitsForATurnHeldByAStoppedClient)
{
	std::unique_ptr<Started> holder = start_client(printable_text(50'000, 9));
	ASSERT_TRUE(server->wait_until(
		[](std::string_view out) { return out.find('\n') != out.npos; }));
	ASSERT_EQ(kill(holder->pid(), SIGSTOP), 0);
	std::unique_ptr<Started> waiting = start_client("Hi");
	const pid_t pid = server->pid();
	(void)eventually([&] { return !waiting->err_so_far().empty(); });
	server->kill_now(GetParam().reaped);
	Ended run = waiting->finish(seconds{5});
	EXPECT_EQ(run.status, 1);
	EXPECT_EQ(run.err, waiting_notice(pid) + ended_notice(pid, 0, 2));
	EXPECT_EQ(run.out, "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Programs, ServerEnds,
	::testing::Values(Ending{"Reaped", true}, Ending{"Zombie", false}),
	by_name);
// clang-format on

struct EndingSignal {
	const char *name;
	int signum;
};

PRINT_BY_NAME(EndingSignal);

// The server started as a shell in a terminal starts a program, with the
// ending signals at their default action, whatever this test inherited: a
// script's job in the background ignores SIGINT.
class ServerEndedBy : public ServerTest,
		      public ::testing::WithParamInterface<EndingSignal> {
protected:
	void SetUp() override
	{
		auto default_endings = [] {
			struct sigaction by_default = {};
			by_default.sa_handler = SIG_DFL;
			for (int signum : {SIGTERM, SIGINT, SIGHUP})
				sigaction(signum, &by_default, nullptr);
		};
		ASSERT_TRUE(server->start({.setup = default_endings}));
	}
};

// A server that is not the first process of a pid namespace leaves these
// signals to the kernel and dies of them, as any program does, so that a
// shell sees the signal and not an exit: Control-C stops a script's
// `server; echo after` there, and `wait` and `$?` tell of a signal.
TEST_P(ServerEndedBy, TheSignalDiesOfIt)
{
	const int signum = GetParam().signum;
	ASSERT_EQ(kill(server->pid(), signum), 0);
	EXPECT_EQ(server->ending(), "killed by signal " + std::to_string(signum));
	EXPECT_EQ(server->output(), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, ServerEndedBy,
                         ::testing::Values(EndingSignal{"Term", SIGTERM},
                                           EndingSignal{"Int", SIGINT},
                                           EndingSignal{"Hup", SIGHUP}),
                         by_name);

struct RefusedCall {
	const char *name;
	long number; // a SYS_ constant
	int error;
};

PRINT_BY_NAME(RefusedCall);

class KernelRefuses : public ServerTest,
		      public ::testing::WithParamInterface<RefusedCall> {};

// A kernel without process handles, or a filter of system calls that
// refuses them (as container runtimes' default profiles do for calls they
// do not know): the client signals with kill(), and the text arrives whole.
TEST_P(KernelRefuses, ProcessHandlesAndTheClientSendsWithKill)
{
	if (std::string why = failing_syscall_refused(); !why.empty())
		GTEST_SKIP() << why;
	const RefusedCall &call = GetParam();
	Started client({CLIENT_PATH, std::to_string(server->pid()), "Hi"},
	               {.setup = failing_syscall(call.number, call.error)});
	EXPECT_TRUE(arrived_whole(client, "Hi"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Programs, KernelRefuses,
	::testing::Values(RefusedCall{"OpenWithEperm", SYS_pidfd_open, EPERM},
	                  RefusedCall{"OpenWithEnosys", SYS_pidfd_open, ENOSYS},
	                  RefusedCall{"SignalWithEperm", SYS_pidfd_send_signal, EPERM},
	                  RefusedCall{"SignalWithEnosys", SYS_pidfd_send_signal, ENOSYS}),
	by_name);
// clang-format on

class TogetherClients : public InEachMode<ServerTest, std::tuple<Mode, int>> {};

// Each text arrives whole, one after another, in whichever order the
// clients took their turns.
TEST_P(TogetherClients, TakeTurnsAndArriveWhole)
{
	const std::vector<std::string> all = {
		"first of the clients sending at once",
		"the second one, a little longer than the first",
		"3rd: digits 0123456789 and signs +-*/",
		"and the fourth, last of them all"};
	const std::vector<std::string> texts(all.begin(), all.begin() + the_case());
	EXPECT_TRUE(clients_at_once(texts));
}

INSTANTIATE_TEST_SUITE_P(Programs, TogetherClients, each_mode_with(2, 4), by_mode);

} // namespace
