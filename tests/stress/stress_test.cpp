// The real server under load: long texts from clients that all start at
// once, a flood of bits from a sender that does not pause, a server that is
// stopped again and again, and two processors shared with busy processes.

#include "programs.h"

#include <chrono>

using namespace programs;

namespace {

// Whether the server spins or sleeps between characters.
class Stress : public InEachMode<ServerTest> {};

// The clients take turns, so the server's lines are those of the four
// texts one after another, in the order the clients took their turns.
TEST_P(Stress, FourClientsAtOnceEachArriveWholeAndInOrder)
{
	std::vector<std::string> texts;
	for (unsigned seed = 1; seed <= 4; seed++)
		texts.push_back(printable_text(500, seed));
	EXPECT_TRUE(clients_at_once(texts));
}

// Signals sent to a stopped process wait for it, and one more of a kind
// would merge: the client waits for each to be taken, however long.
TEST_P(Stress, ServerStoppedAgainAndAgainReceivesALongTextWhole)
{
	const std::string text = printable_text(500, 8);
	{
		StopAndGo stops(server->pid(), std::chrono::milliseconds(20),
		                std::chrono::milliseconds(100));
		Ended run = start_client(text)->finish();
		EXPECT_EQ(run.status, 0);
		EXPECT_EQ(run.err, "");
	}
	EXPECT_TRUE(server->wait_for(server_lines("", text)));
}

// Server, client and busy processes share two processors, so the server is
// often kept waiting for one far longer than a pause.
TEST_P(Stress, TextArrivesWholeOnTwoCpusBesideBusyProcesses)
{
	const std::string text = printable_text(400, 9);
	hold_to(two_cpus());
	BusyProcesses busy(3, *held_to);
	EXPECT_EQ(start_client(text)->finish().status, 0);
	EXPECT_TRUE(server->wait_for(server_lines("", text)));
}

TEST_P(Stress, ClientsAtOnceOnTwoCpusEachArriveWhole)
{
	std::vector<std::string> texts;
	for (unsigned seed = 11; seed <= 14; seed++)
		texts.push_back(printable_text(200, seed));
	hold_to(two_cpus());
	EXPECT_TRUE(clients_at_once(texts));
}

// Most of the flood merges in the server's pending signals and what gets
// through makes characters of its own; the next client waits for the
// flood's last signals to be taken, and its lines follow whole.
TEST_P(Stress, FloodOfBitsLeavesTheNextClientIntact)
{
	const std::vector<int> bits = random_bits(10'000, 2024);
	const std::string text = printable_text(300, 99);
	ASSERT_TRUE(send_from_child(bits, false));
	Ended run = start_client(text)->finish();
	EXPECT_EQ(run.status, 0);
	EXPECT_TRUE(same_bytes(run.out, client_echo(text)));
	EXPECT_TRUE(server_ends_with_lines_for(text));
}

INSTANTIATE_TEST_SUITE_P(Programs, Stress, each_mode(), by_mode);

} // namespace
