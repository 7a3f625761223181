// The real server under load: long texts from clients that all start at
// once, and a flood of bits from a sender that does not pause.

#include "programs.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace programs;

namespace {

// Whether SIGUSR1 or SIGUSR2 is still pending for `pid`: one of the same
// kind sent now would merge with it.
bool user_signal_pending(pid_t pid)
{
	const unsigned long user = (1UL << (SIGUSR1 - 1)) | (1UL << (SIGUSR2 - 1));
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(status, line))
		if ((line.starts_with("SigPnd:") || line.starts_with("ShdPnd:"))
		    && (std::stoul(line.substr(7), nullptr, 16) & user) != 0)
			return true;
	return false;
}

using Stress = ServerTest;

// The clients take turns, so the server's lines are those of the four
// texts one after another, in the order the clients took their turns.
TEST_F(Stress, FourClientsAtOnceEachArriveWholeAndInOrder)
{
	std::vector<std::string> texts;
	for (unsigned seed = 1; seed <= 4; seed++)
		texts.push_back(printable_text(500, seed));
	EXPECT_TRUE(on_fresh_servers([&] { return clients_at_once(texts); }));
}

// Most of the flood merges in the server's pending signals and what gets
// through makes characters of its own; once the sender is gone and its
// signals have been taken, the next client's lines follow whole.
TEST_F(Stress, FloodOfBitsLeavesTheNextClientIntact)
{
	const std::vector<int> bits = random_bits(10'000, 2024);
	const std::string text = printable_text(300, 99);
	EXPECT_TRUE(on_fresh_servers([&]() -> ::testing::AssertionResult {
		if (auto sent = send_from_child(bits, false); !sent)
			return sent;

		auto deadline = std::chrono::steady_clock::now() + kLimit;
		while (user_signal_pending(server->pid())) {
			if (std::chrono::steady_clock::now() > deadline)
				return ::testing::AssertionFailure()
				       << "the server never took the flood's last signals";
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}

		Ended run = start_client(text)->finish();
		if (run.status != 0)
			return ::testing::AssertionFailure() << "status " << run.status;
		if (auto echo = same_bytes(run.out, client_echo(text)); !echo)
			return echo;
		return server_ends_with_lines_for(text);
	}));
}

} // namespace
