#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "channel.h"
#include "client/ticker.h"

namespace {

struct flock byte_zero(short type)
{
	struct flock lock = {};
	lock.l_type = type;
	lock.l_whence = SEEK_SET;
	lock.l_len = 1;
	return lock;
}

// A lock held through one open file, and a second opening of the same
// file, whose wait for it only a tick can end.
class Ticker : public ::testing::Test {
protected:
	void SetUp() override
	{
		holder = memfd_create("ticker-test", MFD_CLOEXEC);
		ASSERT_NE(holder, -1);
		struct flock held = byte_zero(F_WRLCK);
		ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &held), 0);
		waiter = open(("/proc/self/fd/" + std::to_string(holder)).c_str(),
		              O_RDWR | O_CLOEXEC);
		ASSERT_NE(waiter, -1);
	}
	void TearDown() override
	{
		close(waiter);
		close(holder);
	}

	int holder = -1;
	int waiter = -1;
};

TEST_F(Ticker, CutsAWaitForALockShortAtEveryTick)
{
	t_ticker ticker;
	ASSERT_TRUE(ticker_start(&ticker, SWEEP_INTERVAL_NS / 10));
	for (int tick = 0; tick < 3; tick++) {
		struct flock wanted = byte_zero(F_RDLCK);
		EXPECT_EQ(ticked_lock(waiter, &wanted), -1);
		EXPECT_EQ(errno, EINTR);
	}
	struct flock freed = byte_zero(F_UNLCK);
	ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &freed), 0);
	struct flock wanted = byte_zero(F_RDLCK);
	EXPECT_EQ(ticked_lock(waiter, &wanted), 0);
	ticker_stop(&ticker);
}

// Once stopped, the thread has its mask and SIGALRM its action as they
// were, and no tick is left to come with the default action, which would
// end the process.
TEST_F(Ticker, LeavesTheThreadAsItWas)
{
	sigset_t before, after;
	pthread_sigmask(SIG_SETMASK, nullptr, &before);
	t_ticker ticker;
	ASSERT_TRUE(ticker_start(&ticker, SWEEP_INTERVAL_NS / 10));
	struct flock wanted = byte_zero(F_RDLCK);
	EXPECT_EQ(ticked_lock(waiter, &wanted), -1);
	ticker_stop(&ticker);
	pthread_sigmask(SIG_SETMASK, nullptr, &after);
	EXPECT_EQ(sigismember(&after, SIGALRM), sigismember(&before, SIGALRM));
	struct sigaction action;
	sigaction(SIGALRM, nullptr, &action);
	EXPECT_EQ(action.sa_handler, SIG_DFL);
	sigset_t pending;
	sigpending(&pending);
	EXPECT_FALSE(sigismember(&pending, SIGALRM));
}

} // namespace
