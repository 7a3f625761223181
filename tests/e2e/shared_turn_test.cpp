// The turn that every client of a server takes, whoever starts it and in
// whatever environment, and that leaves nothing behind.

#include "programs.h"

#include "client/take_turn.h"

#include <fcntl.h>
#include <sys/file.h>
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

struct Hold {
	const char *name;
	std::chrono::nanoseconds held; // once the client waits
	bool notice;                   // whether it says that it waits
};

PRINT_BY_NAME(Hold);

class HeldTurnFor : public SharedTurn, public ::testing::WithParamInterface<Hold> {};

// A client that has waited a second says so once, however long it waits
// after that, and not before. The turn is held from before the client
// starts, so it cannot have waited longer than the turn was held; a loaded
// machine that kept this test from freeing it in time may earn a notice.
TEST_P(HeldTurnFor, ClientSaysOnceThatItWaitsAfterASecondAndSendsWhenFree)
{
	HeldTurn turn(server->pid());
	ASSERT_TRUE(turn.held());
	auto start = std::chrono::steady_clock::now();
	std::unique_ptr<Started> client = start_client("Hi");
	ASSERT_TRUE(eventually([&] { return has_turn_open(client->pid()); }));
	std::this_thread::sleep_for(GetParam().held);
	EXPECT_EQ(server->output(), "");
	turn.release();
	bool past_notice = std::chrono::steady_clock::now() - start
	                   >= std::chrono::nanoseconds(TURN_NOTICE_NS);
	Ended run = client->finish();
	EXPECT_EQ(run.status, 0);
	const std::string said = waiting_notice(server->pid());
	if (GetParam().notice)
		EXPECT_EQ(run.err, said);
	else if (past_notice)
		EXPECT_TRUE(run.err.empty() || run.err == said) << run.err;
	else
		EXPECT_EQ(run.err, "");
	EXPECT_TRUE(server->wait_for(server_lines("", "Hi")));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	SharedTurn, HeldTurnFor,
	::testing::Values(Hold{"WellUnderASecond", std::chrono::nanoseconds(TURN_NOTICE_NS) * 3 / 10, false},
	                  Hold{"WellOverASecond", std::chrono::nanoseconds(TURN_NOTICE_NS) * 7 / 2, true}),
	by_name);
// clang-format on

// The turn file of `server`, locked as an earlier release's client locks
// it, with an exclusive flock; -1 where it cannot be.
int locked_as_earlier_release(pid_t server)
{
	std::string path;
	if (turn_path(server, &path).kind != CLIENT_OK)
		return -1;
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd != -1 && flock(fd, LOCK_EX) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

// An earlier release's client knows nothing of the queue: a client that
// the queue gives the turn waits for its lock too.
TEST_F(SharedTurn, ClientOfAnEarlierReleaseHoldingTheTurnIsWaitedFor)
{
	int earlier = locked_as_earlier_release(server->pid());
	ASSERT_NE(earlier, -1);
	std::unique_ptr<Started> client = start_client("Hi");
	ASSERT_TRUE(eventually(
		[&] { return client->err_so_far() == waiting_notice(server->pid()); }));
	EXPECT_EQ(server->output(), "");
	close(earlier);
	Ended run = client->finish();
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.err, waiting_notice(server->pid()));
	EXPECT_TRUE(server_wrote(server_lines("", "Hi")));
}

// That lock is tried again often in the client's first second, so that it
// is taken soon once freed, and seldom once the client has said that it
// waits, so that a long wait costs little: the client sleeps less often
// after its notice. The kernel counts its sleeps; a loaded machine
// stretches every step alike, and the order of the two rates stays.
TEST_F(SharedTurn, ClientWaitingForAnEarlierReleasesLockWakesLessOftenAfterItsNotice)
{
	using std::chrono::steady_clock;
	constexpr auto kEvery = std::chrono::milliseconds(20);
	constexpr auto kAfterNotice = std::chrono::seconds(2);
	struct Sample {
		steady_clock::time_point at;
		long sleeps;
	};
	int earlier = locked_as_earlier_release(server->pid());
	ASSERT_NE(earlier, -1);
	std::unique_ptr<Started> client = start_client("Hi");
	ASSERT_TRUE(eventually([&] { return has_turn_open(client->pid()); }));
	const std::string said = waiting_notice(server->pid());
	const auto limit = steady_clock::now() + kLimit;
	std::vector<Sample> before, after; // the notice
	while (after.empty() || after.back().at - after.front().at < kAfterNotice) {
		ASSERT_TRUE(steady_clock::now() < limit)
			<< "no notice: " << client->err_so_far();
		Sample now{steady_clock::now(),
		           status_field(client->pid(), "voluntary_ctxt_switches:")};
		(client->err_so_far() == said ? after : before).push_back(now);
		std::this_thread::sleep_for(kEvery);
	}
	close(earlier);
	EXPECT_EQ(client->finish().status, 0);
	ASSERT_GE(before.size(), 2u) << "no time seen before the notice";
	auto per_second = [](const std::vector<Sample> &span) {
		std::chrono::duration<double> took = span.back().at - span.front().at;
		return (span.back().sleeps - span.front().sleeps) / took.count();
	};
	EXPECT_GT(per_second(before), per_second(after))
		<< "sleeps a second, before its notice and after";
}

// Clients once left a file for every server in a directory of their own.
TEST_F(SharedTurn, ClientLeavesNothingBehind)
{
	namespace fs = std::filesystem;
	PrivateDir runtime;
	const fs::path old_place = "/tmp/tarnel-" + std::to_string(geteuid());
	bool was_there = fs::exists(old_place);
	EXPECT_EQ(start_client("Hi", {{"XDG_RUNTIME_DIR=" + runtime.path()}})
	                  ->finish()
	                  .status,
	          0);
	EXPECT_TRUE(fs::is_empty(runtime.path()));
	EXPECT_EQ(fs::exists(old_place), was_there);
}

} // namespace
