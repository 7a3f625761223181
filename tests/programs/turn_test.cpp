#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "forked_child.h"
#include "process_state.h"
#include "turn.h"

namespace {

using namespace std::chrono_literals;

std::atomic<int> waits_told;

void count_wait(int)
{
	waits_told++;
}

// A process whose turn is taken: it only waits to be killed.
class Turn : public ::testing::Test {
protected:
	void SetUp() override
	{
		waits_told = 0;
		child.emplace([]() -> int {
			for (;;)
				pause();
		});
		target = child->pid();
		ASSERT_NE(target, -1);
	}

	void end_target()
	{
		child.reset();
		gone = target;
		target = -1;
	}

	// Holds the turn as another client would: a lock of its own on the
	// target's record.
	int hold() const
	{
		int fd = open(proc_entry(target, "environ").c_str(), O_RDONLY | O_CLOEXEC);
		EXPECT_NE(fd, -1);
		EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
		return fd;
	}

	std::optional<support::ForkedChild> child;
	pid_t target = -1;
	pid_t gone = -1;
};

TEST_F(Turn, FreeTurnIsTakenAtOnceWithoutAWord)
{
	int turn = take_turn(target, count_wait);
	EXPECT_NE(turn, -1);
	EXPECT_EQ(waits_told, 0);
	close(turn);
}

TEST_F(Turn, HeldTurnIsWaitedForSaidOnceAndTakenWhenFreed)
{
	int held = hold();
	auto taken = std::async(std::launch::async,
	                        [this] { return take_turn(target, count_wait); });
	// It says so after a second, then blocks.
	while (waits_told == 0 && taken.wait_for(10ms) == std::future_status::timeout)
		;
	EXPECT_EQ(waits_told, 1);
	EXPECT_EQ(taken.wait_for(0ms), std::future_status::timeout);
	close(held);
	int turn = taken.get();
	EXPECT_NE(turn, -1);
	EXPECT_EQ(waits_told, 1);
	close(turn);
}

// The kernel ends the lock with its holder, however that ends.
TEST_F(Turn, TurnOfAKilledHolderIsFree)
{
	int ready[2];
	ASSERT_EQ(pipe(ready), 0);
	support::ForkedChild holder([&]() -> int {
		if (take_turn(target, count_wait) != -1)
			(void)!write(ready[1], "x", 1);
		for (;;)
			pause();
	});
	ASSERT_NE(holder.pid(), -1);
	close(ready[1]);
	char got;
	ASSERT_EQ(read(ready[0], &got, 1), 1); // it holds the turn
	close(ready[0]);
	holder.end();
	int turn = take_turn(target, count_wait);
	EXPECT_NE(turn, -1);
	EXPECT_EQ(waits_told, 0);
	close(turn);
}

TEST_F(Turn, TurnsOfDifferentServersAreApart)
{
	int held = hold();
	int own = take_turn(getpid(), count_wait);
	EXPECT_NE(own, -1);
	EXPECT_EQ(waits_told, 0);
	close(own);
	close(held);
}

TEST_F(Turn, NoTurnForAProcessThatIsGone)
{
	end_target();
	EXPECT_EQ(take_turn(gone, count_wait), -1);
	EXPECT_EQ(errno, ENOENT);
}

// Only root can be another user; a process of that user could neither take
// the turn nor hold it against the server's own clients.
TEST_F(Turn, AnotherUserCannotTakeIt)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root, to be another user";
	support::ForkedChild other([this] {
		if (setgid(65534) == -1 || setuid(65534) == -1)
			return 2;
		return take_turn(target, count_wait) == -1 && errno == EACCES ? 0 : 1;
	});
	EXPECT_EQ(other.wait(60s), 0);
}

} // namespace
