// The server's start: what it says of arguments it does not know, and of
// a call of its start-up that fails, made to fail by a preloaded shim.

#include "programs.h"

#include <signal.h>
#include <string.h>

using namespace programs;

namespace {

// How the server is started with the call that SERVER_FAILS names failing;
// with none named, as it is.
Launch failing(const std::string &call)
{
	return call.empty() ? Launch{}
	                    : preloaded(SERVER_FAILS_PATH, {"SERVER_FAILS=" + call});
}

std::string sigaction_of(int signum)
{
	return "sigaction:" + std::to_string(signum);
}

struct FailedStart {
	const char *name;
	std::string call;                 // as SERVER_FAILS names it
	std::vector<std::string> options; // on its command line
	bool first_of_namespace;          // started as pid 1 of a pid namespace
	std::string line;                 // what it says on standard error
};

PRINT_BY_NAME(FailedStart);

class StartUpCallFails : public ::testing::TestWithParam<FailedStart> {};

// A server that runs on without its signals, its timer or its bell would
// be deaf, keep half characters for ever, or never print: it ends before
// its process id line, so that no client is ever pointed at it.
TEST_P(StartUpCallFails, EndsTheServerWithItsLineAndStatusOne)
{
	const FailedStart &c = GetParam();
	Launch how = failing(c.call);
	if (c.first_of_namespace) {
		if (std::string why = own_pid_namespace_refused(); !why.empty())
			GTEST_SKIP() << why;
		how.setup = kOwnPidNamespace.setup;
		how.own_pid_namespace = true;
	}
	Ended run = Started(server_argv(c.options), how).finish();
	EXPECT_EQ(run.status, 1);
	EXPECT_EQ(run.out, "");
	const int error = c.call == "eventfd" ? EMFILE : EPERM;
	EXPECT_EQ(run.err, server_says(c.line + ": " + strerror(error)));
}

const std::string kUsr = "cannot take SIGUSR1 and SIGUSR2";
const std::string kTimer = "cannot start the timer of its sweeps";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Programs, StartUpCallFails,
	::testing::Values(
		FailedStart{"SigactionOfSigusr1", sigaction_of(SIGUSR1), {}, false, kUsr},
		FailedStart{"SigactionOfSigusr2", sigaction_of(SIGUSR2), {}, false, kUsr},
		FailedStart{"Sigprocmask", "sigprocmask", {}, false, kUsr},
		FailedStart{"SigactionOfSigalrm", sigaction_of(SIGALRM), {}, false,
	                    kTimer},
		FailedStart{"Setitimer", "setitimer", {}, false, kTimer},
		FailedStart{"EventfdOfWait", "eventfd", {"--wait"}, false,
	                    "cannot make the bell it waits for"},
		FailedStart{"SigactionOfSigtermAsPid1", sigaction_of(SIGTERM), {}, true,
	                    "cannot take SIGTERM, SIGINT and SIGHUP"},
		FailedStart{"SigactionOfSigchldAsPid1", sigaction_of(SIGCHLD), {}, true,
	                    "cannot have its children reaped"}),
	by_name);
// clang-format on

struct SaidStart {
	const char *name;
	std::string call;                 // as SERVER_FAILS names it; empty for none
	std::vector<std::string> options; // on its command line
	std::string line;                 // what it says on standard error
	bool turn_file;                   // whether it holds its turn file
};

PRINT_BY_NAME(SaidStart);

class ServerGoesOn : public ::testing::TestWithParam<SaidStart> {};

// What it says goes on standard error before its process id line, and it
// then receives as ever. Without its turn file a client cannot tell it
// from a receiver of another make: it is refused, unsignalled, but for
// the override.
TEST_P(ServerGoesOn, AfterItsLineAndTakesAText)
{
	const SaidStart &c = GetParam();
	Started server(server_argv(c.options), failing(c.call));
	const std::string pid = std::to_string(server.pid());
	const std::string first = pid + "\n";
	ASSERT_TRUE(eventually([&] { return server.out_so_far() == first; }))
		<< server.out_so_far();
	EXPECT_EQ(server.err_so_far(), server_says(c.line));
	Launch client_how;
	if (!c.turn_file) {
		Ended refused = Started({CLIENT_PATH, pid, "Hi"}).finish();
		EXPECT_EQ(refused.status, 1);
		EXPECT_EQ(refused.err, client_says("process " + pid + kHoldsNoTurnFile));
		client_how.env = {"TARNEL_ANY_RECEIVER=1"};
	}
	Ended run = Started({CLIENT_PATH, pid, "Hi"}, client_how).finish();
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.err, "");
	EXPECT_TRUE(eventually([&] {
		return server.out_so_far() == first + server_lines("", "Hi");
	})) << server.out_so_far();
}

const std::string kIgnoring = ": the options are --wait, --help and --version";
const std::string kTurnFile = "cannot make the turn file of its clients: ";
const std::string kNoTurnFile = kTurnFile + strerror(EMFILE);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Programs, ServerGoesOn,
	::testing::Values(
		SaidStart{"IgnoringArguments", "", {"--wiat", "", "-"},
	                  "ignoring '--wiat' '' '-'" + kIgnoring, true},
		SaidStart{"IgnoringAnArgumentBesideWait", "", {"--wait", "wait"},
	                  "ignoring 'wait'" + kIgnoring, true},
		SaidStart{"WithoutATurnFile", "memfd_create", {}, kNoTurnFile, false},
		SaidStart{"WaitingWithoutATurnFile", "memfd_create", {"--wait"},
	                  kNoTurnFile, false},
		// The file is held but empty, as an earlier release's server keeps
		// it: its clients take the turn and pace by their clocks.
		SaidStart{"WithAnEmptyTurnFile", "ftruncate", {},
	                  kTurnFile + strerror(ENOSPC), true}),
	by_name);
// clang-format on

} // namespace
