// Clients outside the pid namespace of their server, which names them all
// 0, go by what the server shows in its turn file of what it holds, not by
// clocks: whatever keeps the server from its sweeps while they stall or
// wait, a bit the kernel holds back, and their first signal; and a server
// that executes another program in the middle of a text.

#include "programs.h"

#include "channel.h"

#include <sched.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using namespace programs;

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::steady_clock;

// A stall longer than a client without the server's word takes for one,
// shorter than the server's quiet time.
constexpr milliseconds kStall{600};
static_assert(kStall > nanoseconds(STALL_NS) && kStall < nanoseconds(SENDER_QUIET_NS));

// The server kept from its sweeps while this lives: stopped, or starved on
// one processor beside a busy process, with the lowest priority there is.
class KeptFromSweeping {
public:
	KeptFromSweeping(pid_t server, bool starved) : server_(server)
	{
		if (!starved) {
			kill(server, SIGSTOP);
			return;
		}
		const cpu_set_t cpus = two_cpus();
		cpu_set_t one;
		CPU_ZERO(&one);
		for (int cpu = 0; CPU_COUNT(&one) == 0 && cpu < CPU_SETSIZE; cpu++)
			if (CPU_ISSET(cpu, &cpus))
				CPU_SET(cpu, &one);
		sched_setaffinity(server, sizeof one, &one);
		const sched_param none{};
		sched_setscheduler(server, SCHED_IDLE, &none);
		busy_.emplace(1, one);
	}
	~KeptFromSweeping()
	{
		const sched_param none{};
		busy_.reset();
		sched_setscheduler(server_, SCHED_OTHER, &none);
		kill(server_, SIGCONT);
	}
	KeptFromSweeping(const KeptFromSweeping &) = delete;
	KeptFromSweeping &operator=(const KeptFromSweeping &) = delete;

private:
	pid_t server_;
	std::optional<BusyProcesses> busy_;
};

using ServerWord = ContainedServerTest;

// Stopped in the middle of a character for longer than a stall, the client
// goes on while the server is stopped for longer than a client by its clock
// would wait after the stall: the server still holds the character's first
// bits, and the rest join them.
TEST_F(ServerWord, ServerStoppedAfterAnOutsideClientsStallKeepsItsCharacter)
{
	Started client({CLIENT_PATH, std::to_string(server->pid()), "Hi"},
	               stopping_itself_after(3));
	ASSERT_TRUE(eventually([&] { return is_stopped_process(client.pid()); }));
	std::this_thread::sleep_for(kStall);
	{
		KeptFromSweeping stopped(server->pid(), false);
		ASSERT_TRUE(
			eventually([&] { return is_stopped_process(server->pid()); }));
		kill(client.pid(), SIGCONT);
		std::this_thread::sleep_for(kPastAClocksWait);
	}
	EXPECT_TRUE(arrived_whole(client, "Hi"));
}

// A sender outside left half a character, and the server was stopped
// before it could drop it: the next client sends nothing until it has,
// however long the stop lasts.
TEST_F(ServerWord, NextClientWaitsForAStoppedServerToDropAHalfCharacter)
{
	std::optional<KeptFromSweeping> stopped;
	{
		StalledSender killed(server->pid(), {1, 0, 1}, {});
		ASSERT_TRUE(killed.stalled());
		stopped.emplace(server->pid(), false);
	}
	Started client({CLIENT_PATH, std::to_string(server->pid()), "Hi"});
	ASSERT_TRUE(eventually([&] { return has_turn_open(client.pid()); }));
	std::this_thread::sleep_for(kPastAClocksWait);
	stopped.reset();
	EXPECT_TRUE(arrived_whole(client, "Hi"));
}

struct Keeping {
	const char *name;
	bool starved; // else stopped
};

PRINT_BY_NAME(Keeping);

class ServerWordKeptFromSweeping : public ServerWord,
				   public ::testing::WithParamInterface<Keeping> {};

// A client waits its turn behind another, which is killed in the middle of
// a character while the server is kept from its sweeps for longer than a
// client by its clock would wait before its first signal.
TEST_P(ServerWordKeptFromSweeping, ClientWaitingBehindOneKilledMidCharacterArrivesWhole)
{
	auto holder = start_client(printable_text(100, 61), stopping_itself_after(3));
	ASSERT_TRUE(eventually([&] { return is_stopped_process(holder->pid()); }));
	auto client = start_client("Hi");
	ASSERT_TRUE(eventually([&] { return has_turn_open(client->pid()); }));
	{
		KeptFromSweeping kept(server->pid(), GetParam().starved);
		holder.reset();
		std::this_thread::sleep_for(kPastAClocksWait);
	}
	EXPECT_TRUE(arrived_whole(*client, "Hi"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Programs, ServerWordKeptFromSweeping,
                         ::testing::Values(Keeping{"Stopped", false}, Keeping{"Starved", true}),
                         by_name);
// clang-format on

struct Late {
	const char *name;
	const char *text;
	int signal; // the one held back, counted from 1
};

PRINT_BY_NAME(Late);

class LateLastBit : public ServerWord, public ::testing::WithParamInterface<Late> {};

// The kernel holds the last signal of a character back past the server's
// drop of its first bits: taken for the first bit of another character,
// it would shift the rest of the text by a bit, or lose its last character.
TEST_P(LateLastBit, OfAnOutsideClientStillLeavesTheTextWhole)
{
	const Late &late = GetParam();
	Started client({CLIENT_PATH, std::to_string(server->pid()), late.text},
	               preloaded(CLIENT_KILLS_PATH,
	                         {"CLIENT_KILLS_DELAY_AT=" + std::to_string(late.signal),
	                          "CLIENT_KILLS_DELAY_MS="
	                                  + std::to_string(kPastTheDrop.count())}));
	EXPECT_TRUE(arrived_whole(client, late.text));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Programs, LateLastBit,
                         ::testing::Values(Late{"OfTheFirstCharacter", "Hi", CHARACTER_BITS},
                                           Late{"OfTheLastCharacter", "Hi", 2 * CHARACTER_BITS}),
                         by_name);
// clang-format on

// A server that holds nothing of sender 0 is sent to at once, stopped as
// it is here: its first signal is pending well before a client by its
// clock would have sent anything. The time runs from when the client
// holds its turn, right before it would wait, so that a slow start on a
// loaded machine does not count.
TEST_F(ServerWord, OutsideClientOfAServerThatHoldsNothingSendsAtOnce)
{
	constexpr seconds kBound{1};
	static_assert(kBound < nanoseconds(OUTSIDER_WAIT_NS));
	ASSERT_EQ(kill(server->pid(), SIGSTOP), 0);
	ASSERT_TRUE(eventually([&] { return stopped_with_pending(server->pid(), 0); }));
	auto client = start_client("Hi");
	ASSERT_TRUE(eventually([&] { return has_turn_open(client->pid()); }));
	auto held = steady_clock::now();
	// The first signal of 'H' is a SIGUSR1.
	constexpr uint64_t kFirst = uint64_t{1} << (SIGUSR1 - 1);
	bool sent = eventually(
		[&] { return stopped_with_pending(server->pid(), kFirst); }, kBound);
	auto waited = std::chrono::duration_cast<milliseconds>(steady_clock::now()
	                                                       - held);
	kill(server->pid(), SIGCONT);
	EXPECT_TRUE(sent) << "no signal " << waited.count()
			  << " ms after the client took its turn";
	EXPECT_TRUE(arrived_whole(*client, "Hi"));
}

// After its first line the server executes another program, which keeps
// its process id and catches no signal. (The program soon dies all the
// same, of the server's timer, which it inherits.)
class ServerExecutes : public ServerTest {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(server->start(
			preloaded(SERVER_EXECS_PATH, {"SERVER_EXECS_AFTER_LINES=2"})));
	}
};

// The client, stopped meanwhile, sends that program nothing when it goes
// on.
TEST_F(ServerExecutes, AnotherProgramMidTextIsSentNothing)
{
	PrivateDir dir;
	const std::string sent = dir.path() + "/sent";
	Started client(
		{CLIENT_PATH, std::to_string(server->pid()), "Hi"},
		stopping_itself_after(CHARACTER_BITS, {"CLIENT_KILLS_OUT=" + sent}));
	ASSERT_TRUE(eventually([&] {
		return is_stopped_process(client.pid())
		       && name_of(server->pid()) == "sleep";
	}));
	kill(client.pid(), SIGCONT);
	Ended run = client.finish();
	EXPECT_EQ(run.status, 1);
	EXPECT_EQ(run.err,
	          client_says("process " + std::to_string(server->pid()) + kCatchesNot));
	EXPECT_EQ(numbers_in(sent), signals_for("H"));
}

} // namespace
