// How soon a client sends once it holds its turn, and how soon a client
// that waits takes a turn that is freed. The bounds leave a loaded machine
// room many times over what the programs need, and stay well below what a
// client that waited needlessly, or looked only now and then, would take.

#include "programs.h"

#include "channel.h"
#include "client/take_turn.h"

#include <chrono>
#include <string>

using namespace programs;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

using TurnTiming = ServerTest;

bool has_output(std::string_view out)
{
	return !out.empty();
}

// A server in the client's own pid namespace names the client, so nothing
// of a sender before it can be taken for the client's: the client's first
// character is printed within milliseconds of its start. A client that
// waited as one that may be sender 0 does would print nothing for longer
// than the bound.
TEST_F(TurnTiming, ClientOfAServerInItsOwnPidNamespaceSendsAtOnce)
{
	constexpr seconds kBound{1};
	static_assert(kBound < std::chrono::nanoseconds(OUTSIDER_WAIT_NS));
	std::unique_ptr<Started> client = start_client("Hi");
	EXPECT_TRUE(server->wait_until(has_output, kBound))
		<< "nothing printed a second after the client's start";
	EXPECT_EQ(client->finish().status, 0);
	EXPECT_TRUE(server->wait_for(server_lines("", "Hi")));
}

// A client that has waited a second says so, and goes on waiting in the
// queue. The turn is freed as soon as the notice is seen: it passes to the
// client at once, not at a later look. One round may meet a loaded
// machine's pause; most must not.
TEST_F(TurnTiming, WaitingClientTakesAFreedTurnAfterItsFirstSecondAtOnce)
{
	constexpr int kRounds = 5;
	constexpr milliseconds kBound{200};
	static_assert(kBound > std::chrono::nanoseconds(TURN_BEAT_NS));
	const std::string said = waiting_notice(server->pid());
	std::string sent;
	std::vector<milliseconds> took;
	for (int round = 0; round < kRounds; round++) {
		HeldTurn turn(server->pid());
		ASSERT_TRUE(turn.held());
		const std::string text(1, static_cast<char>('a' + round));
		std::unique_ptr<Started> client = start_client(text);
		ASSERT_TRUE(eventually([&] { return client->err_so_far() == said; }));
		turn.release();
		auto freed = steady_clock::now();
		sent += text;
		ASSERT_TRUE(server->wait_for(server_lines("", sent)));
		took.push_back(std::chrono::duration_cast<milliseconds>(
			steady_clock::now() - freed));
		EXPECT_EQ(client->finish().status, 0);
	}
	int prompt = 0;
	std::string all;
	for (milliseconds t : took) {
		prompt += t <= kBound;
		all += " " + std::to_string(t.count()) + " ms";
	}
	EXPECT_GT(prompt, kRounds / 2) << "took the freed turn and printed in" << all;
}

} // namespace
