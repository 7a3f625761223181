#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "channel.h"
#include "forked_child.h"
#include "server/user_signals.h"
#include "waits.h"

namespace {

using namespace std::chrono_literals;

constexpr int kTableSignals[] = {SIGUSR1, SIGUSR2, SIGALRM};

std::atomic<int> ticks{0};
std::atomic<int> last_code{0};

void one(int, siginfo_t *, void *)
{
}
void zero(int, siginfo_t *, void *)
{
}
void tick(int, siginfo_t *info, void *)
{
	last_code = info->si_code;
	ticks++;
}

// Puts back the test process's own dispositions, mask and timer.
class TableSignals : public ::testing::Test {
protected:
	void SetUp() override
	{
		for (int i = 0; i < 3; i++)
			sigaction(kTableSignals[i], nullptr, &saved[i]);
		sigprocmask(SIG_SETMASK, nullptr, &saved_mask);
		getitimer(ITIMER_REAL, &saved_timer);
	}
	void TearDown() override
	{
		setitimer(ITIMER_REAL, &saved_timer, nullptr);
		for (int i = 0; i < 3; i++)
			sigaction(kTableSignals[i], &saved[i], nullptr);
		sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
	}
	static bool take_all(int64_t interval_ns = SWEEP_INTERVAL_NS)
	{
		return take_user_signals(one, zero) && take_timer(tick, interval_ns);
	}

	struct sigaction saved[3];
	sigset_t saved_mask;
	itimerval saved_timer;
};

// While any of the handlers runs all three signals are blocked, so that
// none interrupts another in the middle of an update of the table.
TEST_F(TableSignals, EachHandlerRunsWithEveryOneOfThemBlocked)
{
	ASSERT_TRUE(take_all());
	const struct {
		int signum;
		t_handler handler;
	} expected[] = {{SIGUSR1, one}, {SIGUSR2, zero}, {SIGALRM, tick}};
	for (const auto &e : expected) {
		struct sigaction got;
		ASSERT_EQ(sigaction(e.signum, nullptr, &got), 0);
		EXPECT_EQ(got.sa_sigaction, e.handler) << e.signum;
		EXPECT_EQ(got.sa_flags & (SA_SIGINFO | SA_RESTART),
		          SA_SIGINFO | SA_RESTART)
			<< e.signum;
		for (int blocked : kTableSignals)
			EXPECT_TRUE(sigismember(&got.sa_mask, blocked))
				<< e.signum << " " << blocked;
	}
}

TEST_F(TableSignals, SignalsBlockedByTheParentAreUnblocked)
{
	sigset_t all, now;
	table_signals(&all);
	sigprocmask(SIG_BLOCK, &all, nullptr);
	ASSERT_TRUE(take_all());
	sigprocmask(SIG_SETMASK, nullptr, &now);
	for (int signum : kTableSignals)
		EXPECT_FALSE(sigismember(&now, signum)) << signum;
}

// The server's sweep goes by the code that tells the timer's ticks from a
// SIGALRM that a process sends.
TEST_F(TableSignals, TimerTicksComeWithTheKernelsCode)
{
	ticks = 0;
	ASSERT_TRUE(take_all(1'000'000));
	(void)support::eventually([] { return ticks >= 3; }, 60s);
	ASSERT_GE(ticks, 3);
	EXPECT_EQ(last_code, SI_KERNEL);
	setitimer(ITIMER_REAL, &saved_timer, nullptr);
	raise(SIGALRM);
	EXPECT_EQ(last_code, SI_TKILL);
}

// A child that ended before and one that ends after: neither is left to
// wait for.
TEST(ReapEveryChild, LeavesNoZombie)
{
	support::ForkedChild first_process([] {
		pid_t before = fork();
		if (before == 0)
			_exit(0);
		siginfo_t ended;
		if (waitid(P_PID, before, &ended, WEXITED | WNOWAIT) == -1)
			return 1;
		if (!reap_every_child())
			return 4;
		if (waitpid(before, nullptr, WNOHANG) != -1 || errno != ECHILD)
			return 2;
		pid_t after = fork();
		if (after == 0)
			_exit(0);
		// Returns once every child has ended, having reaped none.
		return waitpid(after, nullptr, 0) == -1 && errno == ECHILD ? 0 : 3;
	});
	EXPECT_EQ(first_process.wait(60s), 0);
}

// How a child that takes the ending signals ends when it raises `signum`,
// the signal's action first set to `before`.
int status_raising(int signum, void (*before)(int))
{
	support::ForkedChild child([signum, before] {
		signal(signum, before);
		if (!take_ending_signals())
			return 1;
		raise(signum);
		return 0;
	});
	return child.wait(60s);
}

// As a shell shows the status of a process that the signal ended.
TEST(EndingSignals, EachEndsTheProcessWith128AndItsNumber)
{
	for (int signum : {SIGTERM, SIGINT, SIGHUP})
		EXPECT_EQ(status_raising(signum, SIG_DFL), 128 + signum) << signum;
}

TEST(EndingSignals, SignalIgnoredBeforeStaysIgnored)
{
	EXPECT_EQ(status_raising(SIGHUP, SIG_IGN), 0);
}

} // namespace
