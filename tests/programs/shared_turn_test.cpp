// The turn that every client of a server takes, whoever starts it and in
// whatever environment, and that leaves nothing behind.

#include "programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace programs;

namespace {

using SharedTurn = ServerTest;

const std::vector<std::string> kTexts = {printable_text(300, 31),
                                         printable_text(300, 32)};

TEST_F(SharedTurn, ClientsWithDifferentEnvironmentsTakeTheSameTurn)
{
	PrivateDir one, other;
	EXPECT_TRUE(clients_at_once(kTexts, {{{"XDG_RUNTIME_DIR=" + one.path()}},
	                                     {{"XDG_RUNTIME_DIR=" + other.path()}}}));
}

// Only root can start processes as another user.
TEST_F(SharedTurn, TheOwnersClientAndRootsTakeTheSameTurn)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root, to start a server of another user";
	auto as_nobody = [] {
		if (setgid(65534) == -1 || setuid(65534) == -1)
			_exit(126);
	};
	server = std::make_unique<Server>();
	ASSERT_TRUE(server->start({{}, as_nobody}));
	EXPECT_TRUE(clients_at_once(kTexts, {{{}, as_nobody}, {}}));
}

TEST_F(SharedTurn, WaitingClientSaysSoOnceAndSendsWhenTheTurnIsFree)
{
	HeldTurn turn(server->pid());
	ASSERT_TRUE(turn.held());
	std::unique_ptr<Started> client = start_client("Hi");
	const std::string said = "client: waiting for another client sending to process "
	                         + std::to_string(server->pid()) + "\n";
	auto deadline = std::chrono::steady_clock::now() + kLimit;
	while (client->err_so_far().empty() && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_EQ(server->output(), "");
	turn.release();
	Ended run = client->finish();
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.err, said);
	EXPECT_TRUE(server->wait_for(server_lines("", "Hi")));
}

// Clients once left a file for every server in a directory of their own.
TEST_F(SharedTurn, ClientLeavesNothingBehind)
{
	namespace fs = std::filesystem;
	PrivateDir runtime;
	const fs::path old_place = "/tmp/tarnel-" + std::to_string(geteuid());
	bool was_there = fs::exists(old_place);
	EXPECT_EQ(start_client("Hi", {{"XDG_RUNTIME_DIR=" + runtime.path()}})->finish().status, 0);
	EXPECT_TRUE(fs::is_empty(runtime.path()));
	EXPECT_EQ(fs::exists(old_place), was_there);
}

} // namespace
