#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sender_table.h"

namespace {

class SenderTable : public ::testing::Test {
protected:
	t_sender_table table{};

	// Sends the low seven bits of c, most significant first; the result
	// of the last bit.
	bool send(pid_t pid, char c, char *completed)
	{
		bool result = false;
		for (int mask = 64; mask > 0; mask /= 2)
			result = sender_add_bit(&table, pid, (c & mask) != 0,
			                        completed);
		return result;
	}
	// The characters `pid` completes with the bits of `text`, bit by bit.
	std::string bits_of(pid_t pid, const std::string &text, int from_bit = 0)
	{
		std::string out;
		for (char c : text)
			for (int k = from_bit; k < 7; k++) {
				char done;
				if (sender_add_bit(&table, pid, (c >> (6 - k)) & 1, &done))
					out += done;
			}
		return out;
	}
};

TEST_F(SenderTable, SevenBitsMakeACharacterMostSignificantFirst)
{
	const int bits[] = {1, 0, 0, 1, 0, 0, 0};
	char done = 'z';
	for (int k = 0; k < 6; k++)
		EXPECT_FALSE(sender_add_bit(&table, 100, bits[k], &done));
	EXPECT_EQ(done, 'z');
	EXPECT_TRUE(sender_add_bit(&table, 100, bits[6], &done));
	EXPECT_EQ(done, 'H');
	EXPECT_FALSE(sender_any_partial(&table));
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
	EXPECT_EQ(bits_of(100, text), text);
}

TEST_F(SenderTable, InterleavedSendersKeepTheirOwnBits)
{
	const std::string a = "Hi", b = "ok";
	std::string got_a, got_b;
	for (size_t i = 0; i < a.size(); i++)
		for (int k = 0; k < 7; k++) {
			char done;
			if (sender_add_bit(&table, 100, (a[i] >> (6 - k)) & 1, &done))
				got_a += done;
			if (sender_add_bit(&table, 200, (b[i] >> (6 - k)) & 1, &done))
				got_b += done;
		}
	EXPECT_EQ(got_a, a);
	EXPECT_EQ(got_b, b);
}

TEST_F(SenderTable, SenderStoppedMidCharacterLeavesTheNextOneInStep)
{
	EXPECT_EQ(bits_of(100, "\x7f", 4), "");
	EXPECT_TRUE(sender_any_partial(&table));
	EXPECT_EQ(bits_of(200, "Hello"), "Hello");
}

// Sender 1 came first, but a later bit of its own makes sender 2 the one
// that has waited longest, and so the one that gives way.
TEST_F(SenderTable, FullTableGivesANewSenderTheSlotThatWaitedLongest)
{
	char done;
	for (pid_t pid = 1; pid <= SENDER_SLOTS; pid++)
		ASSERT_FALSE(sender_add_bit(&table, pid, 1, &done));
	ASSERT_FALSE(sender_add_bit(&table, 1, 1, &done));
	EXPECT_EQ(bits_of(9999, "A"), "A");
	// Sender 2 starts anew: six more bits complete nothing.
	EXPECT_EQ(bits_of(2, "\x7f", 1), "");
	// Every other sender kept its bits.
	EXPECT_EQ(bits_of(1, "\x7f", 2), "\x7f");
	for (pid_t pid = 3; pid <= SENDER_SLOTS; pid++)
		EXPECT_EQ(bits_of(pid, "\x7f", 1), "\x7f") << pid;
}

std::set<pid_t> gone_pids;

bool is_gone(pid_t pid)
{
	return gone_pids.count(pid) != 0;
}

TEST_F(SenderTable, GoneSendersPartialCharactersAreDropped)
{
	bits_of(100, "\x7f", 4);
	bits_of(200, "\x7f", 3);
	gone_pids = {100};
	sender_drop_gone(&table, is_gone);
	// A new process with the same id starts clean.
	EXPECT_EQ(bits_of(100, "Hi"), "Hi");
	// The sender still there keeps its four bits and needs three more.
	EXPECT_EQ(bits_of(200, "\x7f", 4), "\x7f");
}

TEST_F(SenderTable, NothingPartialAfterEveryGoneSenderIsDropped)
{
	bits_of(100, "\x7f", 6);
	bits_of(200, "\x7f", 1);
	gone_pids = {100, 200};
	sender_drop_gone(&table, is_gone);
	EXPECT_FALSE(sender_any_partial(&table));
}

} // namespace
