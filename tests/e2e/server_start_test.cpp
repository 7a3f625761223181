// The server's start: what it says of a call of its start-up that fails,
// made to fail by a preloaded shim.

#include "programs.h"

#include <signal.h>
#include <string.h>

using namespace programs;

namespace {

// How the server is started with the call that SERVER_FAILS names failing.
Launch failing(const std::string &call)
{
	return preloaded(SERVER_FAILS_PATH, {"SERVER_FAILS=" + call});
}

std::string sigaction_of(int signum)
{
	return "sigaction:" + std::to_string(signum);
}

struct FailedStart {
	const char *name;
	std::string call;        // as SERVER_FAILS names it
	bool first_of_namespace; // started as pid 1 of a pid namespace of its own
	std::string line;        // what it says on standard error
};

PRINT_BY_NAME(FailedStart);

class StartUpCallFails : public ::testing::TestWithParam<FailedStart> {};

// A server that runs on without its signals or its timer would be deaf,
// or keep half characters for ever: it ends before its process id line,
// so that no client is ever pointed at it.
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
	Ended run = Started({SERVER_PATH}, how).finish();
	EXPECT_EQ(run.status, 1);
	EXPECT_EQ(run.out, "");
	EXPECT_EQ(run.err, server_says(c.line + ": " + strerror(EPERM)));
}

const std::string kUsr = "cannot take SIGUSR1 and SIGUSR2";
const std::string kTimer = "cannot start the timer of its sweeps";

INSTANTIATE_TEST_SUITE_P(
	Programs, StartUpCallFails,
	::testing::Values(
		FailedStart{"SigactionOfSigusr1", sigaction_of(SIGUSR1), false, kUsr},
		FailedStart{"SigactionOfSigusr2", sigaction_of(SIGUSR2), false, kUsr},
		FailedStart{"Sigprocmask", "sigprocmask", false, kUsr},
		FailedStart{"SigactionOfSigalrm", sigaction_of(SIGALRM), false, kTimer},
		FailedStart{"Setitimer", "setitimer", false, kTimer},
		FailedStart{"SigactionOfSigtermAsPid1", sigaction_of(SIGTERM), true,
	                    "cannot take SIGTERM, SIGINT and SIGHUP"},
		FailedStart{"SigactionOfSigchldAsPid1", sigaction_of(SIGCHLD), true,
	                    "cannot have its children reaped"}),
	by_name);

// Without its turn file its clients take turns by its environ: it says so
// on standard error before its process id line, and then receives as ever.
TEST(ServerGoesOn, WithoutATurnFileAndTakesAText)
{
	Started server({SERVER_PATH}, failing("memfd_create"));
	const std::string first = std::to_string(server.pid()) + "\n";
	ASSERT_TRUE(eventually([&] { return server.out_so_far() == first; }))
		<< server.out_so_far();
	EXPECT_EQ(server.err_so_far(),
	          server_says("cannot make the turn file of its clients: "
	                      + std::string(strerror(EMFILE))));
	Ended run = Started({CLIENT_PATH, std::to_string(server.pid()), "Hi"}).finish();
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.err, "");
	EXPECT_TRUE(eventually([&] {
		return server.out_so_far() == first + server_lines("", "Hi");
	})) << server.out_so_far();
}

} // namespace
