// A server stopped just before one of the client's signals, as a user's
// Ctrl-Z would stop it, so that this signal stays pending there: the
// client must wait for it to be taken before it sends one that would merge
// with it or overtake it, and a server that ends in the meantime ends the
// client. A SIGUSR2 after a pending SIGUSR1 may go out: the kernel
// delivers the SIGUSR1 first.

#include "programs.h"

#include "channel.h"

#include <chrono>
#include <thread>

using namespace programs;

namespace {

struct StopAt {
	const char *name;
	std::string text;
	size_t signal; // the first that stays pending, counted from 1
	size_t waits;  // the first that the client waits to send
};

// The user signals from the `from`th of the client's for `text` up to the
// one before the `to`th, as a mask of pending signals.
uint64_t signals_between(const std::string &text, size_t from, size_t to)
{
	std::vector<long> all = signals_for(text);
	uint64_t mask = 0;
	for (size_t i = from; i < to && i <= all.size(); i++)
		mask |= uint64_t{1} << (all[i - 1] - 1);
	return mask;
}

// Whether the client sends its `signal`th signal for `text` without
// looking first: a SIGUSR2 right after a SIGUSR1, which the kernel
// delivers first. That SIGUSR1 may then be pending still when the server
// stops: the stop can come first, where the server blocks the user signals
// in its sweep, or under an emulator whose other thread takes the stop.
bool sent_without_look(const std::string &text, size_t signal)
{
	std::vector<long> all = signals_for(text);
	return signal >= 2 && all[signal - 2] == SIGUSR1 && all[signal - 1] == SIGUSR2;
}

PRINT_BY_NAME(StopAt);

class ServerStopped : public InEachMode<ServerTest, std::tuple<Mode, StopAt>> {
protected:
	// A client that stops the server just before its signal numbered
	// the_case().signal; the server is stopped with it pending, and with
	// every one the client sends before it waits, and perhaps with the one
	// before it that the client sent it without a look.
	void SetUp() override
	{
		ServerTest::SetUp();
		const StopAt &c = the_case();
		Launch stopping = preloaded(
			CLIENT_KILLS_PATH,
			{"CLIENT_KILLS_STOP_AT=" + std::to_string(c.signal)});
		client = start_client(c.text, stopping);
		uint64_t pending = signals_between(c.text, c.signal, c.waits);
		uint64_t untaken = 0;
		if (sent_without_look(c.text, c.signal))
			untaken = signals_between(c.text, c.signal - 1, c.signal);
		ASSERT_TRUE(eventually([&] {
			return stopped_with_pending(server->pid(), pending)
			       || stopped_with_pending(server->pid(), pending | untaken);
		}));
	}

	std::unique_ptr<Started> client;
};

// The client echoes each bit digit before it sends the bit's signal, so
// its echo ends with the digit of the first signal it could not send; or
// whole, when it sent the last.
std::string echo_through(const std::string &text, size_t signal)
{
	if (signal > CHARACTER_BITS * text.size())
		return client_echo(text);
	size_t whole = (signal - 1) / CHARACTER_BITS;
	std::string echo = client_echo(text.substr(0, whole + 1));
	return echo.substr(0, echo.size() - CHARACTER_BITS
	                              + (signal - CHARACTER_BITS * whole));
}

// The client's tries are seen through its echo and its status: it never
// learns whether a pending signal is taken before the end.
TEST_P(ServerStopped, AndThenEndedEndsTheClientWithStatusOne)
{
	const pid_t pid = server->pid();
	const StopAt &c = the_case();
	server->kill_now(true);
	Ended run = client->finish();
	EXPECT_EQ(run.status, 1);
	// Every signal before the one it waits to send went out.
	EXPECT_EQ(run.err,
	          ended_notice(pid, (c.waits - 1) / CHARACTER_BITS, c.text.size()));
	EXPECT_TRUE(same_bytes(run.out, echo_through(c.text, c.waits)));
}

// The next signal would merge with a pending one or overtake it; the
// client sends nothing more while the server stays stopped, however long.
// A client that sent on would have sent the rest of the text meanwhile.
TEST_P(ServerStopped, AndThenLetGoTakesTheWholeText)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	kill(server->pid(), SIGCONT);
	Ended run = client->finish();
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.err, "");
	EXPECT_TRUE(server->wait_for(server_lines("", the_case().text)));
}

// "Hi" is 1001000 1101001: its 2nd and 3rd signals are SIGUSR2s and its
// 8th and 9th SIGUSR1s, so that the second would merge with the first; its
// 3rd is a SIGUSR2 that its 4th, a SIGUSR1, would overtake; its 4th is a
// SIGUSR1 that its 5th, a SIGUSR2, follows, and its 6th would merge with
// the 5th.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Programs, ServerStopped,
	each_mode_with(StopAt{"AtASigusr2", "Hi", 2, 3}, StopAt{"AtASigusr1", "Hi", 8, 9},
	               StopAt{"AtASigusr2BeforeASigusr1", "Hi", 3, 4},
	               StopAt{"AtASigusr1BeforeASigusr2", "Hi", 4, 6},
	               StopAt{"AtTheLastSignal", "Hi", 14, 15}),
	by_mode);
// clang-format on

} // namespace
