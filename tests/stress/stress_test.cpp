// The real server under load: long texts from clients that all start at
// once, and a flood of bits from a sender that does not pause.

#include "programs.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

using namespace programs;

namespace {

// Printable characters from a fixed seed: the same texts on every run, and
// different texts for different seeds.
std::string printable_text(size_t length, unsigned seed)
{
	std::string text;
	for (size_t i = 0; i < length; i++) {
		seed = seed * 1103515245u + 12345u;
		text += static_cast<char>(' ' + (seed >> 16) % 95);
	}
	return text;
}

std::vector<int> random_bits(size_t count, unsigned seed)
{
	std::vector<int> bits;
	for (size_t i = 0; i < count; i++) {
		seed = seed * 1103515245u + 12345u;
		bits.push_back((seed >> 16) & 1);
	}
	return bits;
}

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

std::string last_bytes(const std::string &out)
{
	constexpr size_t kShown = 2000;
	return out.size() > kShown ? out.substr(out.size() - kShown) : out;
}

class Stress : public ::testing::Test {
protected:
	std::unique_ptr<Started> start_client(const Server &server,
	                                      const std::string &text)
	{
		return std::make_unique<Started>(
			std::vector<std::string>{CLIENT_PATH, std::to_string(server.pid()),
		                                 text},
			dir.path());
	}

	PrivateDir dir;
};

std::string joined(const std::vector<std::string> &texts)
{
	std::string all;
	for (const std::string &text : texts)
		all += text;
	return all;
}

// The server's lines for `texts` sent one after another, in every order;
// all of them have the same size.
std::vector<std::string> lines_in_any_order(std::vector<std::string> texts)
{
	std::vector<std::string> orders;
	std::sort(texts.begin(), texts.end());
	do
		orders.push_back(server_lines("", joined(texts)));
	while (std::next_permutation(texts.begin(), texts.end()));
	return orders;
}

// Waits until the output has the size of `orders` or agrees with none of
// them. Each byte is compared once, as it comes, so that the wait stays
// linear in the output, which runs to megabytes.
void wait_for_any(Server &server, const std::vector<std::string> &orders)
{
	std::vector<std::string_view> viable(orders.begin(), orders.end());
	const size_t size = orders.front().size();
	size_t checked = 0;
	server.wait_until([&](std::string_view out) {
		size_t end = std::min(out.size(), size);
		std::erase_if(viable, [&](std::string_view lines) {
			return out.substr(checked, end - checked)
			       != lines.substr(checked, end - checked);
		});
		checked = end;
		return viable.empty() || out.size() >= size;
	});
}

// The order whose lines agree with `out` longest, so that a failure shows
// where the output first went wrong.
const std::string &closest(const std::string &out,
                           const std::vector<std::string> &orders)
{
	auto agreed = [&out](const std::string &lines) {
		return std::mismatch(out.begin(), out.end(), lines.begin(), lines.end())
		        .first
		       - out.begin();
	};
	return *std::max_element(orders.begin(), orders.end(),
	                         [&](const std::string &a, const std::string &b) {
		                         return agreed(a) < agreed(b);
	                         });
}

// The clients take turns, so the server's lines are those of the four
// texts one after another, in the order the clients took their turns.
TEST_F(Stress, FourClientsAtOnceEachArriveWholeAndInOrder)
{
	std::vector<std::string> texts;
	for (unsigned seed = 1; seed <= 4; seed++)
		texts.push_back(printable_text(500, seed));
	const std::vector<std::string> orders = lines_in_any_order(texts);
	EXPECT_TRUE(on_fresh_servers([&](Server &server) -> ::testing::AssertionResult {
		std::vector<std::unique_ptr<Started>> clients;
		for (const std::string &text : texts)
			clients.push_back(start_client(server, text));
		for (size_t i = 0; i < texts.size(); i++) {
			Ended run = clients[i]->finish();
			if (run.status != 0)
				return ::testing::AssertionFailure()
				       << "client " << i << ": status " << run.status;
			if (auto echo = same_bytes(run.out, client_echo(texts[i])); !echo)
				return echo << " (client " << i << ")";
		}
		wait_for_any(server, orders);
		const std::string out = server.output();
		return same_bytes(out, closest(out, orders));
	}));
}

// Most of the flood merges in the server's pending signals and what gets
// through makes characters of its own; once the sender is gone and its
// signals have been taken, the next client's lines follow whole.
TEST_F(Stress, FloodOfBitsLeavesTheNextClientIntact)
{
	const std::vector<int> bits = random_bits(10'000, 2024);
	const std::string text = printable_text(300, 99);
	EXPECT_TRUE(on_fresh_servers([&](Server &server) -> ::testing::AssertionResult {
		pid_t junk = fork();
		if (junk == -1)
			return ::testing::AssertionFailure() << "fork failed";
		if (junk == 0) {
			for (int bit : bits)
				kill(server.pid(), bit ? SIGUSR1 : SIGUSR2);
			_exit(0);
		}
		int status;
		if (waitpid(junk, &status, 0) != junk || !WIFEXITED(status))
			return ::testing::AssertionFailure() << "the junk sender failed";

		auto deadline = std::chrono::steady_clock::now() + kLimit;
		while (user_signal_pending(server.pid())) {
			if (std::chrono::steady_clock::now() > deadline)
				return ::testing::AssertionFailure()
				       << "the server never took the flood's last signals";
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}

		Ended run = start_client(server, text)->finish();
		if (run.status != 0)
			return ::testing::AssertionFailure() << "status " << run.status;
		if (auto echo = same_bytes(run.out, client_echo(text)); !echo)
			return echo;
		if (server.wait_until([&](std::string_view out) {
			    return ends_with_lines_for(out, text);
		    }))
			return ::testing::AssertionSuccess();
		return ::testing::AssertionFailure()
		       << "the server's last bytes: "
		       << ::testing::PrintToString(last_bytes(server.output()));
	}));
}

} // namespace
