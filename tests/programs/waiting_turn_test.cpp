// A client that waits for its turn while the client holding it is stopped
// must still notice that the server has ended.

#include "programs.h"

#include <signal.h>

#include <chrono>
#include <thread>

using namespace programs;

namespace {

struct Ending {
	const char *name;
	bool reaped; // else a zombie that its parent has not yet waited for
};

void PrintTo(const Ending &e, std::ostream *os)
{
	*os << e.name;
}

class WaitingClient : public ServerTest,
                      public ::testing::WithParamInterface<Ending> {};

// Its end is promised within a second of the server's, as the client looks
// at the server at least every 100 ms; the limit leaves room for a loaded
// machine, where a client that only waited for the lock waits for ever.
TEST_P(WaitingClient, EndsWithStatusOneSoonAfterItsServerWhileTheHolderIsStopped)
{
	std::unique_ptr<Started> holder = start_client(printable_text(50'000, 9));
	ASSERT_TRUE(server->wait_until(
		[](std::string_view out) { return out.find('\n') != out.npos; }));
	ASSERT_EQ(kill(holder->pid(), SIGSTOP), 0);
	std::unique_ptr<Started> waiting = start_client("Hi");
	const std::string pid = std::to_string(server->pid());
	const std::string notice = "client: waiting for another client sending to process "
	                           + pid + "\n";
	auto deadline = std::chrono::steady_clock::now() + kLimit;
	while (waiting->err_so_far().empty() && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	server->kill_now(GetParam().reaped);
	Ended run = waiting->finish(seconds{5});
	EXPECT_EQ(run.status, 1);
	EXPECT_EQ(run.err, notice + "client: process " + pid + " has ended\n");
	EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
	Programs, WaitingClient,
	::testing::Values(Ending{"Reaped", true}, Ending{"Zombie", false}),
	[](const ::testing::TestParamInfo<Ending> &info) {
		return std::string(info.param.name);
	});

} // namespace
