#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "client/process_state.h"
#include "client/server_link.h"
#include "client/take_turn.h"
#include "forked_child.h"
#include "server/turn_file.h"

namespace {

using namespace std::chrono_literals;

std::atomic<int> waits_told;

// A word no take_turn() gives, to see that it gives none.
const t_turn_file kNoWord{};

void count_wait(int)
{
	waits_told++;
}

// take_turn() for `pid`, watched through `record` where it is not -1, else
// with kill(), as a client without a process handle watches it: the
// descriptor that holds the turn, or -1 with errno the result's error.
int take(pid_t pid, int record = -1)
{
	const t_server server{.pid = pid, .proc_pid = pid, .record = record};
	t_turn turn;
	t_client_result taken = take_turn(&server, true, &turn, count_wait);

	errno = taken.error;
	return taken.kind == CLIENT_OK ? turn.fd : -1;
}

// A process whose turn is taken: it only waits to be killed.
class Turn : public ::testing::Test {
public:
	void SetUp() override
	{
		waits_told = 0;
		child.emplace([]() -> int {
			for (;;)
				pause();
		});
		target = child->pid();
		ASSERT_NE(target, -1);
	}

	void end_target()
	{
		child.reset();
		gone = target;
		target = -1;
	}

	// Holds the turn as another client would: a lock of its own on the
	// target's record.
	int hold() const
	{
		int fd = open(proc_entry(target, "environ").c_str(),
		              O_RDONLY | O_CLOEXEC);
		EXPECT_NE(fd, -1);
		EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
		return fd;
	}

	std::optional<support::ForkedChild> child;
	pid_t target = -1;
	pid_t gone = -1;
};

TEST_F(Turn, FreeTurnIsTakenAtOnceWithoutAWord)
{
	int turn = take(target);
	EXPECT_NE(turn, -1);
	EXPECT_EQ(waits_told, 0);
	close(turn);
}

TEST_F(Turn, HeldTurnIsWaitedForSaidOnceAndTakenWhenFreed)
{
	int held = hold();
	auto taken = std::async(std::launch::async, [this] { return take(target); });
	// It says so after a second, then blocks.
	while (waits_told == 0 && taken.wait_for(10ms) == std::future_status::timeout)
		;
	EXPECT_EQ(waits_told, 1);
	EXPECT_EQ(taken.wait_for(0ms), std::future_status::timeout);
	close(held);
	int turn = taken.get();
	EXPECT_NE(turn, -1);
	EXPECT_EQ(waits_told, 1);
	close(turn);
}

// The kernel ends the lock with its holder, however that ends.
TEST_F(Turn, TurnOfAKilledHolderIsFree)
{
	auto holder = support::waiting_after([this] { return take(target) != -1; });
	ASSERT_NE(holder, nullptr); // it holds the turn
	holder->end();
	int turn = take(target);
	EXPECT_NE(turn, -1);
	EXPECT_EQ(waits_told, 0);
	close(turn);
}

// What take_turn() leaves in errno when its target ends as `end` ends it,
// once the wait has been told, the turn held all along.
int error_of_wait_while(Turn *test, int record, void (*end)(Turn *))
{
	int held = test->hold();
	auto taken = std::async(std::launch::async, [test, record] {
		int fd = take(test->target, record);
		return fd == -1 ? errno : 0;
	});
	while (waits_told == 0 && taken.wait_for(10ms) == std::future_status::timeout)
		;
	end(test);
	int error = taken.get();
	close(held);
	return error;
}

// Whoever holds the turn, and however it is held, a waiting client must
// not outlive its server.
TEST_F(Turn, ZombieSeenInItsRecordEndsTheWait)
{
	int record = open(proc_entry(target, "status").c_str(), O_RDONLY | O_CLOEXEC);
	ASSERT_NE(record, -1);
	EXPECT_EQ(error_of_wait_while(this, record,
	                              [](Turn *t) { kill(t->target, SIGKILL); }),
	          ESRCH);
	close(record);
}

TEST_F(Turn, TargetGoneEndsTheWaitWithoutARecord)
{
	EXPECT_EQ(error_of_wait_while(this, -1, [](Turn *t) { t->end_target(); }), ESRCH);
}

TEST_F(Turn, TurnsOfDifferentServersAreApart)
{
	int held = hold();
	int own = take(getpid());
	EXPECT_NE(own, -1);
	EXPECT_EQ(waits_told, 0);
	close(own);
	close(held);
}

TEST_F(Turn, NoTurnForAProcessThatIsGone)
{
	end_target();
	EXPECT_EQ(take(gone), -1);
	EXPECT_EQ(errno, ENOENT);
}

// The server's own turn file, where it holds one; where not, its environ
// for a receiver of another make.
TEST(TurnPath, IsTheTurnFileAmongTheDescriptorsElseTheEnviron)
{
	int turn_file = memfd_create(TURN_FILE_NAME, MFD_CLOEXEC);
	ASSERT_NE(turn_file, -1);
	std::string path;
	EXPECT_EQ(turn_path(getpid(), &path).kind, CLIENT_OK);
	EXPECT_EQ(path, proc_entry(getpid(), "fd/") + std::to_string(turn_file));
	close(turn_file);
	EXPECT_EQ(turn_path(getpid(), &path).kind, CLIENT_NOT_OURS);
	EXPECT_EQ(path, proc_entry(getpid(), "environ"));
}

// A process that holds a turn file and waits to be killed: one with the
// server's word, as this server keeps it, or an empty one, as an earlier
// release's server held it.
std::unique_ptr<support::ForkedChild> holding_a_turn_file(bool word)
{
	return support::waiting_after([word] {
		return word ? hold_turn() != nullptr
		            : memfd_create(TURN_FILE_NAME, MFD_CLOEXEC) != -1;
	});
}

// The word of the server whose turn is taken as a server's, or why not.
t_client_result word_of(pid_t server, const t_turn_file **word)
{
	const t_server of{.pid = server, .proc_pid = server};
	t_turn turn;
	t_client_result taken = take_turn(&of, false, &turn, count_wait);
	*word = turn.word;
	let_turn_go(&turn);
	return taken;
}

TEST(TurnFile, OfThisServerCarriesItsWord)
{
	auto server = holding_a_turn_file(true);
	ASSERT_NE(server, nullptr);
	const t_turn_file *word = nullptr;
	EXPECT_EQ(word_of(server->pid(), &word).kind, CLIENT_OK);
	EXPECT_NE(word, nullptr);
}

TEST(TurnFile, OfAnEarlierServerIsATurnWithoutAWord)
{
	auto server = holding_a_turn_file(false);
	ASSERT_NE(server, nullptr);
	const t_turn_file *word = &kNoWord;
	EXPECT_EQ(word_of(server->pid(), &word).kind, CLIENT_OK);
	EXPECT_EQ(word, nullptr);
}

// A receiver that holds no turn file is refused, unless any receiver is
// taken: its environ's lock is then the turn.
TEST_F(Turn, OfAReceiverOfAnotherMakeIsRefusedUnlessAnyIsTaken)
{
	const t_turn_file *word = nullptr;
	EXPECT_EQ(word_of(target, &word).kind, CLIENT_NOT_OURS);
	int turn = take(target);
	EXPECT_NE(turn, -1);
	close(turn);
}

// Only root can be another user; a process of that user could neither take
// the turn nor hold it against the server's own clients.
TEST_F(Turn, AnotherUserCannotTakeIt)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root, to be another user";
	support::ForkedChild other([this] {
		if (setgid(65534) == -1 || setuid(65534) == -1)
			return 2;
		return take(target) == -1 && errno == EACCES ? 0 : 1;
	});
	EXPECT_EQ(other.wait(60s), 0);
}

} // namespace
