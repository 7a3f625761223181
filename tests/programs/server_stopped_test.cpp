// A server stopped just before one of the client's signals, as a user's
// Ctrl-Z would stop it, so that this signal stays pending there: the
// client must wait for it to be taken, whichever kind it is, and a server
// that ends in the meantime ends the client.

#include "programs.h"

#include <chrono>
#include <thread>

using namespace programs;

namespace {

struct StopAt {
	const char *name;
	std::string text;
	size_t signal; // the one that stays pending, counted from 1
};

void PrintTo(const StopAt &c, std::ostream *os)
{
	*os << c.name;
}

class ServerStopped : public ServerTest, public ::testing::WithParamInterface<StopAt> {
protected:
	// A client that stops the server just before its signal numbered
	// GetParam().signal; the server is stopped with it pending.
	void SetUp() override
	{
		ServerTest::SetUp();
		Launch stopping = preloaded(CLIENT_KILLS_PATH, {"CLIENT_KILLS_STOP_AT="
		                                                + std::to_string(GetParam().signal)});
		client = start_client(GetParam().text, stopping);
		ASSERT_TRUE(eventually([this] { return stopped_with_a_signal_pending(server->pid()); }));
	}

	std::unique_ptr<Started> client;
};

// The client echoes each bit digit before it sends the bit's signal, so
// its echo ends with the digit of the first signal it could not send, the
// one after the pending one; or whole, when that was the last.
std::string echo_through(const std::string &text, size_t signal)
{
	if (signal > 7 * text.size())
		return client_echo(text);
	size_t whole = (signal - 1) / 7;
	std::string echo = client_echo(text.substr(0, whole + 1));
	return echo.substr(0, echo.size() - 7 + (signal - 7 * whole));
}

// The client's tries are seen through its echo and its status: it never
// learns whether a pending signal is taken before the end.
TEST_P(ServerStopped, AndThenEndedEndsTheClientWithStatusOne)
{
	const std::string pid = std::to_string(server->pid());
	server->kill_now(true);
	Ended run = client->finish();
	EXPECT_EQ(run.status, 1);
	EXPECT_EQ(run.err, client_says("process " + pid + " has ended"));
	EXPECT_TRUE(same_bytes(run.out, echo_through(GetParam().text, GetParam().signal + 1)));
}

// Another signal now would merge with the pending one or overtake it; the
// client sends nothing while the server stays stopped, however long. A
// client that sent on would have sent the rest of the text meanwhile.
TEST_P(ServerStopped, AndThenLetGoTakesTheWholeText)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	kill(server->pid(), SIGCONT);
	Ended run = client->finish();
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.err, "");
	EXPECT_TRUE(server->wait_for(server_lines("", GetParam().text)));
}

// "Hi" is 1001000 1101001: its 2nd and 3rd signals are SIGUSR2s, its 8th
// and 9th SIGUSR1s, so that one more of a kind would merge with the first.
INSTANTIATE_TEST_SUITE_P(
	Programs, ServerStopped,
	::testing::Values(StopAt{"AtASigusr2", "Hi", 2}, StopAt{"AtASigusr1", "Hi", 8},
	                  StopAt{"AtTheLastSignal", "Hi", 14}),
	[](const ::testing::TestParamInfo<StopAt> &info) {
		return std::string(info.param.name);
	});

} // namespace
