// Senders that stop or go away in the middle of a character, and what the
// server does to be heard by the next one.

#include "programs.h"

#include "channel.h"

using namespace programs;

namespace {

using StalledSenders = ServerTest;

const std::vector<int> kThreeBits = {1, 0, 1};

// The bits of 'L' with which a sender stalls, and those it sends after.
const std::vector<int> kL = bits_of('L');
const std::vector<int> kFirstOfL(kL.begin(), kL.begin() + 3);
const std::vector<int> kRestOfL(kL.begin() + 3, kL.end());

// Whether the server has swept since the moment this is made: for
// senders that are gone by then.
class SweptSince {
public:
	explicit SweptSince(pid_t server) : server_(server) {}
	[[nodiscard]] bool operator()() const { return swept_after(server_, from_); }

private:
	pid_t server_;
	int64_t from_ = monotonic_ns();
};

// Every slot of the server's table is held by a sender partway through a
// character; a new one must still be heard.
TEST_F(StalledSenders, FullTableOfStalledSendersDoesNotMakeTheServerDeaf)
{
	std::vector<std::unique_ptr<StalledSender>> stalled;
	for (int i = 0; i < 64; i++) {
		stalled.push_back(std::make_unique<StalledSender>(
			server->pid(), kThreeBits, std::vector<int>{}));
		ASSERT_TRUE(stalled.back()->stalled());
	}
	const std::string text = "heard all the same";
	EXPECT_EQ(start_client(text)->finish().status, 0);
	EXPECT_TRUE(server->wait_for(server_lines("", text)));
}

// A sender killed partway through a character, and reaped, is gone: the
// sweep gives its slot back. Every other slot is held by a sender that
// stalls there, alive, and a new one then takes the freed slot, so that
// every stalled sender's character arrives whole once it finishes it.
// Without the sweep the new sender would take the slot of the first, whose
// 'L' would be lost; had the sweep taken a stalled sender for gone, its
// 'L' would be lost too.
TEST_F(StalledSenders, SlotOfASenderKilledMidCharacterGoesToTheNext)
{
	std::vector<std::unique_ptr<StalledSender>> stalled;
	for (int i = 0; i < 64; i++) {
		stalled.push_back(std::make_unique<StalledSender>(server->pid(),
		                                                  kFirstOfL, kRestOfL));
		ASSERT_TRUE(stalled.back()->stalled());
	}
	stalled.pop_back();
	ASSERT_TRUE(eventually(SweptSince(server->pid()))) << "no sweep after the kill";
	EXPECT_EQ(start_client("ok")->finish().status, 0);
	for (auto &sender : stalled)
		ASSERT_TRUE(sender->finish());
	EXPECT_TRUE(server->wait_for(server_lines("", "ok" + std::string(63, 'L'))));
}

// The sweep that frees the slots of departed senders runs on its schedule,
// whether the server waits for signals or is behind with its lines. Each
// test fills the table: `early` stalls first, 62 senders go away partway
// through a character, and a client completes characters in the slot left.
// Once the sweep has run, two new senders find free slots; without it the
// second takes the slot that waited longest, the early one's, and the
// character that `early` finishes afterwards is lost.
class Sweep : public InEachMode<StalledSenders> {
protected:
	void SetUp() override
	{
		StalledSenders::SetUp();
		early = std::make_unique<StalledSender>(server->pid(), kFirstOfL,
		                                        kRestOfL);
		ASSERT_TRUE(early->stalled());
	}
	void depart()
	{
		for (int i = 0; i < 62; i++)
			ASSERT_TRUE(send_from_child(kThreeBits, true));
	}
	// Sends three bits from two new senders, then lets `early` finish 'L'.
	void two_new_senders_then_early()
	{
		for (int i = 0; i < 2; i++)
			ASSERT_TRUE(send_from_child(kThreeBits, true));
		ASSERT_TRUE(early->finish());
	}

	std::unique_ptr<StalledSender> early;
};

TEST_P(Sweep, FreesTheSlotsOfDepartedSendersWhileTheServerWaits)
{
	depart();
	ASSERT_TRUE(eventually(SweptSince(server->pid())));
	EXPECT_EQ(start_client("ab")->finish().status, 0);
	ASSERT_TRUE(server->wait_for(server_lines("", "ab")));
	two_new_senders_then_early();
	EXPECT_TRUE(server->wait_for(server_lines("", "abL")));
}

// With its output unread the server waits in write() with far more lines
// to print than the pipe holds, so its queue stays full all along.
TEST_P(Sweep, FreesTheSlotsOfDepartedSendersWhileTheServerIsBehind)
{
	server->hold_output();
	const std::string before = printable_text(200, 21);
	EXPECT_EQ(start_client(before)->finish().status, 0);
	ASSERT_TRUE(server->wait_output_full());
	depart();
	ASSERT_TRUE(eventually(SweptSince(server->pid())));
	// The server finishes lines and then waits again; its sweep ran on its
	// timer, whether or not it got to another line.
	server->let_page_through();
	ASSERT_TRUE(server->wait_output_full());
	two_new_senders_then_early();
	server->release_output();
	EXPECT_TRUE(server->wait_for(server_lines("", before + "L")));
}

INSTANTIATE_TEST_SUITE_P(Programs, Sweep, each_mode(), by_mode);

} // namespace
