// The client's command line and its failures; no server needed.

#include "programs.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace programs;

namespace {

class ClientArgs : public ::testing::Test {
protected:
	Ended client(std::vector<std::string> args)
	{
		// The path goes in front as argv[0], so tests list just the arguments that a user would
		// type.
		args.insert(args.begin(), CLIENT_PATH);
		return Started(args, dir.path()).finish();
	}

	PrivateDir dir;
};

class RefusedLine : public ClientArgs,
                    public ::testing::WithParamInterface<
                        std::vector<std::string>> {};

TEST_P(RefusedLine, PrintsUsageAndExitsWithTwo)
{
	Ended run = client(GetParam());
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(run.out, kUsage);
	EXPECT_EQ(run.err, "");
}

using Args = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
	WrongCount, RefusedLine,
	::testing::Values(Args{}, Args{"1"}, Args{"1", "a", "b"}));

// 2147483648 is one more than INT_MAX, 4294967297 would become 1 if cut to 32 bits, and the last
// number does not fit 64 bits either.
INSTANTIATE_TEST_SUITE_P(
	NoPositivePid, RefusedLine,
	::testing::Values(Args{"0", "x"}, Args{"-5", "x"}, Args{"abc", "x"},
	                  Args{"", "x"}, Args{"+-7", "x"}, Args{"- 7", "x"},
	                  Args{"2147483648", "x"}, Args{"4294967297", "x"},
	                  Args{"99999999999999999999", "x"}));

// A process id that was just freed: the child has been reaped.
pid_t gone_pid()
{
	pid_t child = fork();
	if (child == 0)
		_exit(0);
	// Until it is reaped, an ended child keeps its process id and can still be signalled, so the
	// client would see no error.
	waitpid(child, nullptr, 0);
	return child;
}

TEST_F(ClientArgs, MissingProcessStopsWithOneLineAndStatusOne)
{
	pid_t pid = gone_pid();
	Ended run = client({std::to_string(pid), "Hi"});
	EXPECT_EQ(run.status, 1);
	// The line for H is complete, then comes the digit of its top bit, as 72 & 64 is set. The
	// failed signal stops everything after it.
	EXPECT_EQ(run.out, "H 72 1001000\n1");
	EXPECT_EQ(run.err, "client: cannot signal process " + std::to_string(pid)
	                       + ": No such process\n");
}

} // namespace
