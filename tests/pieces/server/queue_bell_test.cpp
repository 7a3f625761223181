#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "server/queue_bell.h"
#include "waits.h"

namespace {

// Whether a wait for `bell` would return at once.
bool rung(int bell)
{
	pollfd ready = {.fd = bell, .events = POLLIN, .revents = 0};
	return poll(&ready, 1, 0) == 1;
}

class Bell : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_NE(bell, -1) << strerror(errno); }
	void TearDown() override { close(bell); }

	int bell = bell_open();
};

// The ring is kept until a wait takes it, however many came before: a
// character queued before the main loop sleeps is not slept through, and
// one wait answers them all.
TEST_F(Bell, RingsBeforeAWaitEndItAtOnceAndAreAllTakenByIt)
{
	EXPECT_FALSE(rung(bell));
	bell_ring(bell);
	bell_ring(bell);
	EXPECT_TRUE(rung(bell));
	bell_wait(bell);
	EXPECT_FALSE(rung(bell));
}

// The handlers ring it in the middle of whatever the main loop does, and
// the main loop may look at errno after a call they interrupted.
TEST_F(Bell, RingKeepsErrnoEvenWhenItFails)
{
	for (int fd : {bell, -1, 1000}) {
		errno = EDOM;
		bell_ring(fd);
		EXPECT_EQ(errno, EDOM) << fd;
	}
	bell_wait(bell);
}

TEST(NoBell, WaitReturnsAtOnce)
{
	bell_wait(-1);
}

int handled_bell = -1;

void ring_handled(int)
{
	bell_ring(handled_bell);
}

// As in the server: a handler installed with SA_RESTART rings while the
// wait sleeps, and the wait ends. The signal is sent until it does, as
// nothing tells when the wait has begun to sleep.
TEST_F(Bell, RingFromAHandlerEndsAWaitThatSleeps)
{
	struct sigaction ringing = {}, saved;
	ringing.sa_handler = ring_handled;
	ringing.sa_flags = SA_RESTART;
	handled_bell = bell;
	ASSERT_EQ(sigaction(SIGUSR1, &ringing, &saved), 0);
	std::atomic<bool> woken{false};
	const pthread_t waiting = pthread_self();
	std::thread ringer([&] {
		(void)support::eventually([&] {
			if (!woken)
				pthread_kill(waiting, SIGUSR1);
			return woken.load();
		});
	});
	bell_wait(bell);
	woken = true;
	ringer.join();
	sigaction(SIGUSR1, &saved, nullptr);
}

} // namespace
