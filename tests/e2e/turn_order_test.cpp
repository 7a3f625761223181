// Clients that wait for the turn of one server get it in the order they
// asked for it: one that dies while it waits leaves the others their
// places, one stopped while it waits loses its own and comes later, and a
// holder that is stopped keeps the turn.

#include "programs.h"

#include "channel.h"
#include "client/take_turn.h"

#include <signal.h>

#include <chrono>
#include <thread>

using namespace programs;

namespace {

class TurnOrder : public ServerTest {
protected:
	// A client for `text`, started once every client before it has drawn
	// its ticket: it asks for the turn after them.
	std::unique_ptr<Started> arrive(const std::string &text, const Launch &how = {})
	{
		const uint32_t drawn = tickets_drawn(server->pid());
		auto client = start_client(text, how);
		EXPECT_TRUE(eventually(
			[&] { return tickets_drawn(server->pid()) != drawn; }));
		return client;
	}

	// Whether each of `clients` sent its text whole, and the server printed
	// them in `order`.
	::testing::AssertionResult served(std::vector<std::unique_ptr<Started>> &clients,
	                                  const std::string &order)
	{
		for (auto &client : clients)
			if (Ended run = client->finish(); run.status != 0)
				return ::testing::AssertionFailure()
				       << "status " << run.status << ", said " << run.err;
		return server_wrote(server_lines("", order));
	}
};

TEST_F(TurnOrder, ClientsArrivingBehindAHolderAreServedInTheOrderTheyCame)
{
	HeldTurn holder(server->pid());
	ASSERT_TRUE(holder.held());
	const std::string order = "abcdefgh";
	std::vector<std::unique_ptr<Started>> clients;
	for (char c : order)
		clients.push_back(arrive(std::string(1, c)));
	holder.release();
	EXPECT_TRUE(served(clients, order));
}

TEST_F(TurnOrder, AWaiterKilledLeavesTheOthersTheirPlaces)
{
	HeldTurn holder(server->pid());
	ASSERT_TRUE(holder.held());
	std::vector<std::unique_ptr<Started>> clients;
	for (const char *text : {"a", "b", "c", "d"})
		clients.push_back(arrive(text));
	clients.erase(clients.begin() + 1);
	holder.release();
	EXPECT_TRUE(served(clients, "acd"));
}

// The client behind the stopped one passes over it once its beat has
// stood still long enough; the stopped one, once it goes on, draws a
// ticket anew.
TEST_F(TurnOrder, AWaiterStoppedLosesItsPlaceAndIsServedOnceItGoesOn)
{
	HeldTurn holder(server->pid());
	ASSERT_TRUE(holder.held());
	std::vector<std::unique_ptr<Started>> clients;
	for (const char *text : {"a", "b", "c"})
		clients.push_back(arrive(text));
	std::unique_ptr<Started> stopped = std::move(clients[1]);
	clients.erase(clients.begin() + 1);
	ASSERT_EQ(kill(stopped->pid(), SIGSTOP), 0);
	ASSERT_TRUE(eventually([&] { return is_stopped_process(stopped->pid()); }));
	holder.release();
	EXPECT_TRUE(served(clients, "ac"));
	kill(stopped->pid(), SIGCONT);
	clients.clear();
	clients.push_back(std::move(stopped));
	EXPECT_TRUE(served(clients, "acb"));
}

// Nothing passes over the turn's holder, however long it is stopped: the
// client behind it sends nothing meanwhile.
TEST_F(TurnOrder, AHolderStoppedKeepsTheTurn)
{
	const std::string text = printable_text(20, 71);
	std::vector<std::unique_ptr<Started>> clients;
	clients.push_back(arrive(text, stopping_itself_after(3)));
	ASSERT_TRUE(eventually([&] { return is_stopped_process(clients[0]->pid()); }));
	clients.push_back(arrive("b"));
	std::this_thread::sleep_for(2 * TURN_STALE_BEATS
	                            * std::chrono::nanoseconds(TURN_BEAT_NS));
	EXPECT_EQ(server->output(), "");
	kill(clients[0]->pid(), SIGCONT);
	EXPECT_TRUE(served(clients, text + "b"));
}

} // namespace
