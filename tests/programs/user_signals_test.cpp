#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "forked_child.h"
#include "user_signals.h"

namespace {

using namespace std::chrono_literals;

void one(int, siginfo_t *, void *) {}
void zero(int, siginfo_t *, void *) {}

// Puts back the test process's own dispositions and mask.
class UserSignals : public ::testing::Test {
protected:
	void SetUp() override
	{
		sigaction(SIGUSR1, nullptr, &saved[0]);
		sigaction(SIGUSR2, nullptr, &saved[1]);
		sigprocmask(SIG_SETMASK, nullptr, &saved_mask);
	}
	void TearDown() override
	{
		sigaction(SIGUSR1, &saved[0], nullptr);
		sigaction(SIGUSR2, &saved[1], nullptr);
		sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
	}

	struct sigaction saved[2];
	sigset_t saved_mask;
};

// While either handler runs both signals are blocked, so that neither
// interrupts the other in the middle of an update.
TEST_F(UserSignals, EachHandlerRunsWithBothSignalsBlocked)
{
	take_user_signals(one, zero);
	const struct {
		int signum;
		t_handler handler;
	} expected[] = {{SIGUSR1, one}, {SIGUSR2, zero}};
	for (const auto &e : expected) {
		struct sigaction got;
		ASSERT_EQ(sigaction(e.signum, nullptr, &got), 0);
		EXPECT_EQ(got.sa_sigaction, e.handler) << e.signum;
		EXPECT_EQ(got.sa_flags & (SA_SIGINFO | SA_RESTART), SA_SIGINFO | SA_RESTART)
			<< e.signum;
		EXPECT_TRUE(sigismember(&got.sa_mask, SIGUSR1)) << e.signum;
		EXPECT_TRUE(sigismember(&got.sa_mask, SIGUSR2)) << e.signum;
	}
}

TEST_F(UserSignals, SignalsBlockedByTheParentAreUnblocked)
{
	sigset_t both, now;
	user_signals(&both);
	sigprocmask(SIG_BLOCK, &both, nullptr);
	take_user_signals(one, zero);
	sigprocmask(SIG_SETMASK, nullptr, &now);
	EXPECT_FALSE(sigismember(&now, SIGUSR1));
	EXPECT_FALSE(sigismember(&now, SIGUSR2));
}

// How a child that takes the ending signals ends when it raises `signum`,
// the signal's action first set to `before`.
int status_raising(int signum, void (*before)(int))
{
	support::ForkedChild child([signum, before] {
		signal(signum, before);
		take_ending_signals();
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
