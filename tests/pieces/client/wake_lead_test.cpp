#include <gtest/gtest.h>

#include <algorithm>

#include "client/server_link.h"
#include "client/wake_lead.h"

namespace {

constexpr int64_t kPrompt = 15'000;   // a wake on an idle machine, look included
constexpr int64_t kBurst = 1'000'000; // a processor taken by real-time work

// Feeds `count` wakes that each took `took_ns`; returns the highest lead
// seen on the way.
int64_t feed(t_wake_lead *lead, int64_t took_ns, int count)
{
	int64_t highest = lead_ns(lead);
	for (int i = 0; i < count; i++) {
		lead_learn(lead, took_ns);
		highest = std::max(highest, lead_ns(lead));
	}
	return highest;
}

TEST(WakeLead, StartsWhereNoWakeWasSeen)
{
	t_wake_lead lead = lead_start();
	EXPECT_EQ(lead_ns(&lead), LEAD_FIRST_NS);
}

// However late the wakes, the client still sleeps through most of the
// pause before each signal, and so goes on learning.
TEST(WakeLead, VeryLateWakesLeaveItWellBelowThePause)
{
	t_wake_lead lead = lead_start();
	EXPECT_LE(feed(&lead, kBurst, 1000), PAUSE_NS / 3);
	EXPECT_EQ(lead_ns(&lead), LEAD_MOST_NS);
}

// After a burst it comes back to the prompt wakes' cost within a few
// hundred signals, from wherever the burst left it.
TEST(WakeLead, PromptWakesAfterABurstBringItBack)
{
	for (int burst : {1, 5, 1000}) {
		t_wake_lead lead = lead_start();
		feed(&lead, kPrompt, 300);
		feed(&lead, kBurst, burst);
		feed(&lead, kPrompt, 300);
		EXPECT_LE(lead_ns(&lead), kPrompt * 5 / 4) << burst << " late wakes";
		EXPECT_GE(lead_ns(&lead), kPrompt * 3 / 4) << burst << " late wakes";
	}
}

// It follows a high percentile of the wakes, not their spread: a late wake
// in a hundred barely moves it, a late wake in three is waited for.
TEST(WakeLead, FollowsAHighPercentileOfTheWakes)
{
	const struct {
		int every;       // one wake in `every` is late
		int64_t lowest;  // the least the lead ends at
		int64_t highest; // the most it reaches on the way
	} cases[] = {{100, kPrompt, kPrompt * 3 / 2}, {3, 4 * kPrompt, LEAD_MOST_NS}};
	for (const auto &c : cases) {
		t_wake_lead lead = lead_start();
		feed(&lead, kPrompt, 300);
		int64_t highest = 0;
		for (int round = 0; round < 300; round++) {
			feed(&lead, kPrompt, c.every - 1);
			highest = std::max(highest, feed(&lead, 5 * kPrompt, 1));
		}
		EXPECT_GE(lead_ns(&lead), c.lowest) << "one in " << c.every;
		EXPECT_LE(highest, c.highest) << "one in " << c.every;
	}
}

TEST(WakeLead, NeverFallsToNothing)
{
	t_wake_lead lead = lead_start();
	feed(&lead, 0, 10'000);
	EXPECT_EQ(lead_ns(&lead), LEAD_LEAST_NS);
}

// A wake is planned the lead before the deadline, and what it teaches is
// how long it took past that plan: one ready a microsecond after the
// deadline took longer than the lead allowed for, and the lead grows; one
// ready half the lead before the deadline was early, and it shrinks.
TEST(WakeLead, LearnsFromThePlannedWakeNotTheDeadline)
{
	constexpr int64_t kDeadline = 10 * PAUSE_NS;
	t_wake_lead late = lead_start();
	t_wake_lead early = lead_start();

	EXPECT_EQ(lead_wake_ns(&late, kDeadline), kDeadline - LEAD_FIRST_NS);
	lead_learn_wake(&late, kDeadline, kDeadline + 1'000);
	lead_learn_wake(&early, kDeadline, kDeadline - LEAD_FIRST_NS / 2);
	EXPECT_GT(lead_ns(&late), LEAD_FIRST_NS);
	EXPECT_LT(lead_ns(&early), LEAD_FIRST_NS);
}

} // namespace
