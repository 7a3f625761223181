// The client's command line and its failures; no server needed.

#include "programs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace programs;

namespace {

class ClientArgs : public ::testing::Test {
protected:
	Ended client(std::vector<std::string> args)
	{
		args.insert(args.begin(), CLIENT_PATH);
		return Started(args).finish();
	}
};

struct Refusal {
	const char *name;
	std::vector<std::string> args;
	std::string why; // the line on standard error
};

PRINT_BY_NAME(Refusal);

class RefusedLine : public ClientArgs, public ::testing::WithParamInterface<Refusal> {};

// The usage line alone on standard output, as it always was; what was
// wrong with the command line on standard error.
TEST_P(RefusedLine, PrintsUsageSaysWhyAndExitsWithTwo)
{
	Ended run = client(GetParam().args);
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(run.out, kUsage);
	EXPECT_EQ(run.err, GetParam().why);
}

// What the client says of `count` arguments, after its name.
std::string given(int count)
{
	return "needs 2 arguments, the server's pid and the message; "
	       + std::to_string(count) + " given";
}

Refusal refused_count(const char *name, const std::vector<std::string> &args)
{
	return {name, args, client_says(given(static_cast<int>(args.size())))};
}

// `pid` as the first of two arguments.
Refusal refused_pid(const char *name, const std::string &pid)
{
	return {name, {pid, "x"}, not_a_pid(pid)};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	WrongCount, RefusedLine,
	::testing::Values(refused_count("None", {}), refused_count("One", {"1"}),
	                  refused_count("Three", {"1", "a", "b"})),
	by_name);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	NoPositivePid, RefusedLine,
	::testing::Values(refused_pid("Zero", "0"), refused_pid("Negative", "-5"),
	                  refused_pid("Letters", "abc"), refused_pid("Empty", ""),
	                  refused_pid("PlusThenMinus", "+-7"),
	                  refused_pid("MinusThenBlank", "- 7"),
	                  refused_pid("PastIntMax", "2147483648"),
	                  refused_pid("WrapsToOne", "4294967297"),
	                  refused_pid("TwentyDigits", "99999999999999999999"),
	                  refused_pid("AnOptionOfTheServer", "--wait")),
	by_name);
// clang-format on

// A process id that was just freed: the child has been reaped.
pid_t gone_pid()
{
	support::ForkedChild child([] { return 0; });
	pid_t pid = child.pid();
	child.wait(kLimit);
	return pid;
}

TEST_F(ClientArgs, MissingProcessIsRefusedBeforeAnyEcho)
{
	pid_t pid = gone_pid();
	Ended run = client({std::to_string(pid), "Hi"});
	EXPECT_EQ(run.status, 1);
	EXPECT_EQ(run.out, "");
	EXPECT_EQ(run.err, client_says("cannot signal process " + std::to_string(pid)
	                               + ": No such process"));
}

// Its messages begin with the name it was started as, as installed
// (tarnel-client) or from a symlink; the usage line stays as it is.
TEST_F(ClientArgs, NamesItselfAsStarted)
{
	PrivateDir dir;
	const std::string link = dir.path() + "/tarnel-client";
	ASSERT_EQ(symlink(CLIENT_PATH, link.c_str()), 0);
	pid_t pid = gone_pid();
	Ended failed = Started({link, std::to_string(pid), "Hi"}).finish();
	Ended refused = Started({link}).finish();
	EXPECT_EQ(failed.status, 1);
	EXPECT_EQ(failed.err, "tarnel-client: cannot signal process "
	                              + std::to_string(pid) + ": No such process\n");
	EXPECT_EQ(refused.out, kUsage);
	EXPECT_EQ(refused.err, "tarnel-client: " + given(0) + "\n");
}

struct Target {
	const char *name;
	void (*usr1)(int); // SIG_DFL, SIG_IGN or a handler
	void (*usr2)(int);
	const char *said; // why it is no server, after "process N"
};

PRINT_BY_NAME(Target);

// Any signal that reached the target would end it.
void end_on_signal(int)
{
	_exit(3);
}

class NoServer : public ClientArgs, public ::testing::WithParamInterface<Target> {};

TEST_P(NoServer, IsRefusedUnsignalledAndLeftRunning)
{
	if (under_qemu() && (GetParam().usr1 == SIG_DFL || GetParam().usr2 == SIG_DFL))
		GTEST_SKIP()
			<< "under qemu-user a signal left at its default action shows as "
			   "caught in /proc/PID/status: the emulator catches it for the "
			   "program";
	auto target = support::waiting_after([] {
		return signal(SIGUSR1, GetParam().usr1) != SIG_ERR
		       && signal(SIGUSR2, GetParam().usr2) != SIG_ERR;
	});
	ASSERT_NE(target, nullptr); // its dispositions are set
	const pid_t pid = target->pid();
	Ended run = client({std::to_string(pid), "Hi"});
	EXPECT_EQ(run.status, 1);
	EXPECT_EQ(run.out, "");
	EXPECT_EQ(run.err,
	          client_says("process " + std::to_string(pid) + GetParam().said));
	EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the target ended";
}

// A process that catches both signals but holds no turn file is a receiver
// of another make, such as a shell with traps or a daemon that reloads on
// them: a mistyped pid must not send it the text.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
	ClientArgs, NoServer,
	::testing::Values(Target{"DefaultActions", SIG_DFL, SIG_DFL, kCatchesNot},
	                  Target{"IgnoresBoth", SIG_IGN, SIG_IGN, kCatchesNot},
	                  Target{"CatchesOnlySigusr1", end_on_signal, SIG_DFL, kCatchesNot},
	                  Target{"CatchesOnlySigusr2", SIG_IGN, end_on_signal, kCatchesNot},
	                  Target{"CatchesBothWithoutATurnFile", end_on_signal, end_on_signal,
	                         kHoldsNoTurnFile}),
	by_name);
// clang-format on

// Where the receiver below writes the bit of each signal it takes.
int bits_out = -1;

void take_one(int)
{
	(void)!write(bits_out, "1", 1);
}

void take_zero(int)
{
	(void)!write(bits_out, "0", 1);
}

// Where the environment says so, the client sends to such a receiver all
// the same, and paces its signals as for a server.
TEST_F(ClientArgs, AnyReceiverIsSentTheTextWhereTheEnvironmentSaysSo)
{
	int bits[2];
	ASSERT_EQ(pipe2(bits, O_CLOEXEC | O_NONBLOCK), 0);
	bits_out = bits[1];
	// Each handler holds the other signal back, as a server's do: one that
	// came while the other wrote its bit would write first, and a slow
	// write (under an emulator, on a loaded machine) would swap two bits.
	auto receiver = support::waiting_after([] {
		struct sigaction one = {}, zero = {};
		one.sa_handler = take_one;
		zero.sa_handler = take_zero;
		for (struct sigaction *action : {&one, &zero}) {
			sigemptyset(&action->sa_mask);
			sigaddset(&action->sa_mask, SIGUSR1);
			sigaddset(&action->sa_mask, SIGUSR2);
		}
		return sigaction(SIGUSR1, &one, nullptr) == 0
		       && sigaction(SIGUSR2, &zero, nullptr) == 0;
	});
	close(bits[1]);
	ASSERT_NE(receiver, nullptr);
	Ended run = Started({CLIENT_PATH, std::to_string(receiver->pid()), "Hi"},
	                    {.env = {"TARNEL_ANY_RECEIVER=1"}})
	                    .finish();
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(run.out, client_echo("Hi"));
	std::string sent;
	for (int bit : bits_of(std::string("Hi")))
		sent += static_cast<char>('0' + bit);
	std::string taken;
	EXPECT_TRUE(eventually([&] {
		char got[64];
		ssize_t n = read(bits[0], got, sizeof got);
		taken.append(got, n > 0 ? static_cast<size_t>(n) : 0);
		return taken.size() >= sent.size();
	}));
	EXPECT_EQ(taken, sent);
	close(bits[0]);
}

} // namespace
