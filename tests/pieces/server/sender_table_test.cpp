#include <gtest/gtest.h>

#include <set>
#include <string>

#include "channel.h"
#include "oracle.h"
#include "server/sender_table.h"

namespace {

using programs::bits_of;

class SenderTable : public ::testing::Test {
protected:
	void SetUp() override { table.shown = &word; }

	t_sender_table table{};
	t_turn_file word{};

	// Sends the bits of c; the result of the last bit.
	bool send(pid_t pid, char c, char *done)
	{
		bool result = false;
		for (int bit : bits_of(c))
			result = sender_add_bit(&table, pid, bit, done);
		return result;
	}
	// The characters `pid` completes with the bits of `text`, bit by bit,
	// those of each character from its bit `from_bit` on.
	std::string completed(pid_t pid, const std::string &text, int from_bit = 0)
	{
		std::string out;
		for (char c : text) {
			const std::vector<int> bits = bits_of(c);
			for (size_t k = from_bit; k < bits.size(); k++) {
				char done;
				if (sender_add_bit(&table, pid, bits[k], &done))
					out += done;
			}
		}
		return out;
	}
};

TEST_F(SenderTable, SevenBitsMakeACharacterMostSignificantFirst)
{
	const int bits[CHARACTER_BITS] = {1, 0, 0, 1, 0, 0, 0};
	char done = 'z';
	for (int k = 0; k < CHARACTER_BITS - 1; k++)
		EXPECT_FALSE(sender_add_bit(&table, 100, bits[k], &done));
	EXPECT_EQ(done, 'z');
	EXPECT_TRUE(sender_add_bit(&table, 100, bits[CHARACTER_BITS - 1], &done));
	EXPECT_EQ(done, 'H');
}

TEST_F(SenderTable, AllOnesAndAllZerosGiveTheExtremes)
{
	char done;
	ASSERT_TRUE(send(100, 127, &done));
	EXPECT_EQ(done, 127);
	ASSERT_TRUE(send(100, 0, &done));
	EXPECT_EQ(done, '\0');
}

// The count goes back to 0 with each character, so it never passes 7 and
// character after character stays in step.
TEST_F(SenderTable, LongRunOfOneSenderStaysInStep)
{
	std::string text;
	for (int i = 0; i < 1000; i++)
		text += static_cast<char>(i % 128);
	EXPECT_EQ(completed(100, text), text);
}

TEST_F(SenderTable, InterleavedSendersKeepTheirOwnBits)
{
	const std::string a = "Hi", b = "ok";
	std::string got_a, got_b;
	const std::vector<int> bits_a = bits_of(a), bits_b = bits_of(b);
	for (size_t k = 0; k < bits_a.size(); k++) {
		char done;
		if (sender_add_bit(&table, 100, bits_a[k], &done))
			got_a += done;
		if (sender_add_bit(&table, 200, bits_b[k], &done))
			got_b += done;
	}
	EXPECT_EQ(got_a, a);
	EXPECT_EQ(got_b, b);
}

TEST_F(SenderTable, SenderStoppedMidCharacterLeavesTheNextOneInStep)
{
	EXPECT_EQ(completed(100, "\x7f", 4), "");
	EXPECT_EQ(completed(200, "Hello"), "Hello");
}

// Sender 1 came first, but a later bit of its own makes sender 2 the one
// that has waited longest, and so the one that gives way.
TEST_F(SenderTable, FullTableGivesANewSenderTheSlotThatWaitedLongest)
{
	char done;
	for (pid_t pid = 1; pid <= SENDER_SLOTS; pid++)
		ASSERT_FALSE(sender_add_bit(&table, pid, 1, &done));
	ASSERT_FALSE(sender_add_bit(&table, 1, 1, &done));
	EXPECT_EQ(completed(9999, "A"), "A");
	// Sender 2 starts anew: six more bits complete nothing.
	EXPECT_EQ(completed(2, "\x7f", 1), "");
	// Every other sender kept its bits.
	EXPECT_EQ(completed(1, "\x7f", 2), "\x7f");
	for (pid_t pid = 3; pid <= SENDER_SLOTS; pid++)
		EXPECT_EQ(completed(pid, "\x7f", 1), "\x7f") << pid;
}

// What a client outside the namespace reads of what the server holds of
// its character: each bit as it comes, a character once it is complete.
TEST_F(SenderTable, SenderZeroIsShownBitByBitAndCharacterByCharacter)
{
	const std::vector<int> bits = bits_of('H');
	for (int k = 0; k < CHARACTER_BITS - 1; k++) {
		char done;
		ASSERT_FALSE(sender_add_bit(&table, 0, bits[k], &done));
		EXPECT_EQ(word.held_bits.load(), static_cast<uint32_t>(k + 1));
	}
	EXPECT_EQ(completed(0, "H", CHARACTER_BITS - 1), "H");
	EXPECT_EQ(word.held_bits.load(), 0u);
	EXPECT_EQ(completed(0, "i"), "i");
	EXPECT_EQ(word.completed.load(), 2u);
}

// Only sender 0 is shown: a client with an id is seen by its id.
TEST_F(SenderTable, SendersWithAnIdLeaveTheWordAlone)
{
	completed(0, "\x7f", 4);
	EXPECT_EQ(completed(100, "Hi"), "Hi");
	completed(200, "\x7f", 2);
	EXPECT_EQ(word.held_bits.load(), 3u);
	EXPECT_EQ(word.completed.load(), 0u);
}

// A new sender that finds every slot taken may take sender 0's: the word
// must not go on showing bits that are gone.
TEST_F(SenderTable, SenderZeroWhoseSlotGoesToAnotherIsShownHoldingNothing)
{
	completed(0, "\x7f", 4);
	for (pid_t pid = 1; pid < SENDER_SLOTS; pid++)
		completed(pid, "\x7f", 4);
	EXPECT_EQ(completed(9999, "A"), "A");
	EXPECT_EQ(word.held_bits.load(), 0u);
	EXPECT_EQ(completed(0, "\x7f", 4), "") << "sender 0 starts anew";
	EXPECT_EQ(word.held_bits.load(), 3u);
}

std::set<pid_t> gone_pids;

bool is_gone(pid_t pid)
{
	return gone_pids.count(pid) != 0;
}

// Sweeps as the server's timer does, an interval apart from a time far from
// the clock's start.
class Sweeps : public SenderTable {
protected:
	void sweep_for(int64_t ms)
	{
		for (int64_t end = now + ms * kMs; now < end; now += SWEEP_INTERVAL_NS)
			sender_sweep(&table, now, is_gone);
	}

	static constexpr int64_t kMs = 1'000'000;
	int64_t now = 1000 * kMs * 1000;
};

TEST_F(Sweeps, GoneSendersPartialCharactersAreDropped)
{
	completed(100, "\x7f", 4);
	completed(200, "\x7f", 3);
	gone_pids = {100};
	sweep_for(100);
	// A new process with the same id starts clean.
	EXPECT_EQ(completed(100, "Hi"), "Hi");
	// The sender still there keeps its four bits and needs three more.
	EXPECT_EQ(completed(200, "\x7f", 4), "\x7f");
}

// Until the sweep, a new process given the id carries on with the bits.
TEST_F(Sweeps, ProcessGivenAGoneSendersIdBeforeTheSweepTakesOverItsBits)
{
	completed(100, "\x7f", 4);
	gone_pids = {100};
	EXPECT_EQ(completed(100, "\x08", 3), "x");
}

// No process can be asked about sender 0, the kernel's name for every
// sender outside the server's pid namespace: its partial character goes
// once it has sent nothing for a second, and not before.
TEST_F(Sweeps, PartialCharacterOfSenderZeroIsDroppedAfterASecondOfSilence)
{
	gone_pids = {};
	sweep_for(500);
	completed(0, "\x7f", 4);
	sweep_for(900);
	EXPECT_EQ(completed(0, "\x7f", 3), "\x7f") << "kept through 0.9 s of silence";
	completed(0, "\x7f", 4);
	sweep_for(1300);
	EXPECT_EQ(completed(0, "Hi"), "Hi");
}

// Each bit starts the second anew, so a slow sender 0 keeps its character.
TEST_F(Sweeps, SenderZeroThatGoesOnSendingKeepsItsBits)
{
	gone_pids = {0};
	const std::string text = "slow";
	std::string got;
	for (int bit : bits_of(text)) {
		char done;
		if (sender_add_bit(&table, 0, bit, &done))
			got += done;
		sweep_for(800);
	}
	EXPECT_EQ(got, text);
}

// The sweeps of the first second have no mark a second old to go by.
TEST_F(Sweeps, SenderZeroIsKeptThroughTheFirstSecondOfSweeps)
{
	gone_pids = {};
	completed(0, "\x7f", 4);
	sweep_for(900);
	EXPECT_EQ(completed(0, "\x7f", 3), "\x7f");
}

// The drop shows, and so does each sweep's time.
TEST_F(Sweeps, DropOfSenderZeroAndTheTimeOfEachSweepAreShown)
{
	gone_pids = {};
	completed(0, "\x7f", 4);
	sweep_for(900);
	EXPECT_EQ(word.held_bits.load(), 3u);
	EXPECT_EQ(word.last_sweep_ns.load(), now - SWEEP_INTERVAL_NS);
	sweep_for(400);
	EXPECT_EQ(word.held_bits.load(), 0u);
	EXPECT_EQ(word.completed.load(), 0u);
}

TEST_F(Sweeps, NothingPartialAfterEveryGoneSenderIsDropped)
{
	completed(100, "\x7f", 6);
	completed(200, "\x7f", 1);
	completed(0, "\x7f", 3);
	gone_pids = {100, 200};
	sweep_for(1300);
	for (pid_t pid : {100, 200, 0})
		EXPECT_EQ(completed(pid, "A"), "A") << pid;
}

} // namespace
