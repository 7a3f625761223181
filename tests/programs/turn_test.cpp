#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "turn.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory for the runtime and temporary directories of a test.
class Turn : public ::testing::Test {
protected:
	void SetUp() override
	{
		char name[] = "/tmp/turn-test-XXXXXX";
		ASSERT_NE(mkdtemp(name), nullptr);
		root = name;
		runtime = root + "/runtime";
		tmp = root + "/tmp";
		ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
		ASSERT_EQ(mkdir(tmp.c_str(), 0777), 0);
	}
	void TearDown() override { fs::remove_all(root); }

	std::string users_dir() const
	{
		return tmp + "/tarnel-" + std::to_string(geteuid());
	}
	// Where take_turn puts its file, seen through the directory it was given.
	static std::string turn_path(const std::string &dir, int server_pid)
	{
		return dir + "/server-" + std::to_string(server_pid) + ".turn";
	}
	// Whether someone else holds the turn of `server_pid` in `dir`.
	bool held(const std::string &dir, int server_pid) const
	{
		int fd = open(turn_path(dir, server_pid).c_str(), O_RDONLY);
		if (fd == -1)
			return false;
		bool taken = flock(fd, LOCK_EX | LOCK_NB) == -1 && errno == EWOULDBLOCK;
		close(fd);
		return taken;
	}

	std::string root, runtime, tmp;
};

TEST_F(Turn, PrivateRuntimeDirectoryIsUsed)
{
	int dir = open_turn_directory(runtime.c_str(), tmp.c_str());
	ASSERT_NE(dir, -1);
	int turn = take_turn(dir, 4321);
	EXPECT_NE(turn, -1);
	EXPECT_TRUE(fs::exists(turn_path(runtime, 4321)));
	EXPECT_FALSE(fs::exists(users_dir()));
	close(turn);
	close(dir);
}

struct Fallback {
	const char *name;
	mode_t runtime_mode; // 0: no runtime directory given
};

class TurnFallback : public Turn,
                     public ::testing::WithParamInterface<Fallback> {};

TEST_P(TurnFallback, UsesAPrivateDirectoryOfItsOwnInTmp)
{
	const char *given = nullptr;
	if (GetParam().runtime_mode != 0) {
		ASSERT_EQ(chmod(runtime.c_str(), GetParam().runtime_mode), 0);
		given = runtime.c_str();
	}
	int dir = open_turn_directory(given, tmp.c_str());
	ASSERT_NE(dir, -1);
	struct stat st;
	ASSERT_EQ(lstat(users_dir().c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));
	EXPECT_EQ(st.st_mode & 0777, 0700u);
	int turn = take_turn(dir, 4321);
	EXPECT_NE(turn, -1);
	EXPECT_TRUE(fs::exists(turn_path(users_dir(), 4321)));
	close(turn);
	close(dir);
}

INSTANTIATE_TEST_SUITE_P(
	Turn, TurnFallback,
	::testing::Values(Fallback{"NoRuntimeDirectory", 0},
	                  Fallback{"RuntimeOthersMayEnter", 0755},
	                  Fallback{"RuntimeOthersMayWrite", 0733}),
	[](const ::testing::TestParamInfo<Fallback> &info) {
		return std::string(info.param.name);
	});

TEST_F(Turn, EmptyRuntimeDirectoryNameMeansNone)
{
	int dir = open_turn_directory("", tmp.c_str());
	ASSERT_NE(dir, -1);
	EXPECT_TRUE(fs::exists(users_dir()));
	close(dir);
}

// Someone who could write to the temporary directory put these there.
TEST_F(Turn, SymbolicLinkInTmpIsRefused)
{
	ASSERT_EQ(symlink(runtime.c_str(), users_dir().c_str()), 0);
	EXPECT_EQ(open_turn_directory(nullptr, tmp.c_str()), -1);
}

TEST_F(Turn, DirectoryInTmpThatOthersMayEnterIsRefused)
{
	ASSERT_EQ(mkdir(users_dir().c_str(), 0700), 0);
	ASSERT_EQ(chmod(users_dir().c_str(), 0755), 0);
	EXPECT_EQ(open_turn_directory(nullptr, tmp.c_str()), -1);
	EXPECT_EQ(errno, EACCES);
}

TEST_F(Turn, FileInTmpInsteadOfADirectoryIsRefused)
{
	int fd = open(users_dir().c_str(), O_CREAT | O_WRONLY, 0700);
	ASSERT_NE(fd, -1);
	close(fd);
	EXPECT_EQ(open_turn_directory(nullptr, tmp.c_str()), -1);
}

TEST_F(Turn, TurnFileThatOthersMayWriteIsRefused)
{
	int fd = open(turn_path(runtime, 4321).c_str(), O_CREAT | O_WRONLY, 0600);
	ASSERT_NE(fd, -1);
	fchmod(fd, 0666);
	close(fd);
	int dir = open_turn_directory(runtime.c_str(), tmp.c_str());
	ASSERT_NE(dir, -1);
	EXPECT_EQ(take_turn(dir, 4321), -1);
	close(dir);
}

// A child holds the turn; killing it frees the turn, and the turns of
// other servers were never blocked.
TEST_F(Turn, HeldTurnBlocksUntilItsHolderIsKilled)
{
	int ready[2];
	ASSERT_EQ(pipe(ready), 0);
	pid_t holder = fork();
	ASSERT_NE(holder, -1);
	if (holder == 0) {
		int dir = open_turn_directory(runtime.c_str(), tmp.c_str());
		if (dir == -1 || take_turn(dir, 4321) == -1)
			_exit(1);
		(void)!write(ready[1], "x", 1);
		for (;;)
			pause();
	}
	close(ready[1]);
	char got;
	ASSERT_EQ(read(ready[0], &got, 1), 1);
	close(ready[0]);
	EXPECT_TRUE(held(runtime, 4321));
	int dir = open_turn_directory(runtime.c_str(), tmp.c_str());
	ASSERT_NE(dir, -1);
	int other = take_turn(dir, 1234);
	EXPECT_NE(other, -1);
	kill(holder, SIGKILL);
	waitpid(holder, nullptr, 0);
	EXPECT_FALSE(held(runtime, 4321));
	int turn = take_turn(dir, 4321);
	EXPECT_NE(turn, -1);
	close(turn);
	close(other);
	close(dir);
}

} // namespace
