/*
 * Checks the server's character queue from a single thread: order of arrival, refusal when full,
 * and counters that run past the top of their range. Each test gets a fresh queue from the
 * fixture, fills it with queue_push and compares what drain takes out. The wrap-around tests first
 * move both counters close to UINT_MAX.
 */
#include <gtest/gtest.h>

#include <limits.h>

#include <memory>
#include <string>

#include "server/char_queue.h"

namespace {

// 1 MiB of slots: too large for the stack.
class CharQueue : public ::testing::Test {
protected:
	std::unique_ptr<t_char_queue> owned = std::make_unique<t_char_queue>();
	// Declared after owned, since members are initialised in order of declaration.
	t_char_queue *queue = owned.get();

	std::string drain()
	{
		std::string out;
		char c;
		while (queue_pop(queue, &c))
			out += c;
		return out;
	}
	// Equal counters mean an empty queue, so this belongs before the first push.
	void start_counters_at(uint32_t at)
	{
		queue->head.store(at);
		queue->tail.store(at);
	}
};

// The i / 256 term shifts each run of 256, so a slip by 256 slots shows: nth(0) is 0, nth(256) is
// 1.
char nth(uint32_t i)
{
	return static_cast<char>(i * 131 + i / 256);
}

TEST_F(CharQueue, EmptyQueueGivesNothingAndLeavesTheOutputAlone)
{
	char c = 'z';
	EXPECT_FALSE(queue_pop(queue, &c));
	EXPECT_EQ(c, 'z');
}

TEST_F(CharQueue, EveryByteValueComesOutInOrderOfArrival)
{
	std::string in;
	for (int i = 0; i < 256; i++)
		in += static_cast<char>(i);
	for (char c : in)
		ASSERT_TRUE(queue_push(queue, c));
	EXPECT_EQ(drain(), in);
	char c;
	EXPECT_FALSE(queue_pop(queue, &c));
}

// When full, the refused character goes nowhere and overwrites nothing.
TEST_F(CharQueue, FullQueueRefusesWholeCharactersUntilOneIsTaken)
{
	for (uint32_t i = 0; i < CHAR_QUEUE_SIZE; i++)
		ASSERT_TRUE(queue_push(queue, nth(i))) << i;
	EXPECT_FALSE(queue_push(queue, '!'));
	char c;
	ASSERT_TRUE(queue_pop(queue, &c));
	EXPECT_EQ(c, nth(0));
	EXPECT_TRUE(queue_push(queue, '?'));
	EXPECT_FALSE(queue_push(queue, '!'));
	std::string out = drain();
	// Stops the test on a short result, before the loop indexes past its end.
	ASSERT_EQ(out.size(), CHAR_QUEUE_SIZE);
	for (uint32_t i = 1; i < CHAR_QUEUE_SIZE; i++)
		ASSERT_EQ(out[i - 1], nth(i)) << i;
	EXPECT_EQ(out.back(), '?');
}

TEST_F(CharQueue, HoldsAtLeastOneMebibyte)
{
	static_assert(CHAR_QUEUE_SIZE >= 1u << 20);
}

TEST_F(CharQueue, CountersWrapAroundWithoutLosingOrder)
{
	// Four characters go in up to UINT_MAX, the other four from 0 on.
	start_counters_at(UINT_MAX - 3);
	for (char c : std::string("wrapping"))
		ASSERT_TRUE(queue_push(queue, c));
	EXPECT_EQ(drain(), "wrapping");
}

TEST_F(CharQueue, FullIsSeenAcrossTheWrapAround)
{
	start_counters_at(UINT_MAX - 10);
	for (uint32_t i = 0; i < CHAR_QUEUE_SIZE; i++)
		ASSERT_TRUE(queue_push(queue, 'x')) << i;
	EXPECT_FALSE(queue_push(queue, 'y'));
	EXPECT_EQ(drain().size(), CHAR_QUEUE_SIZE);
}

} // namespace
