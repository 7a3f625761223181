#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "client/take_turn.h"
#include "server/turn_file.h"

namespace {

// The file a client finds among the server's descriptors carries the
// layout whole, and no one who may open it can shrink it under the
// handlers, which would fault the server at their next bit.
TEST(TurnFile, IsFoundSizedToItsLayoutAndCannotBeShrunk)
{
	t_turn_file *file = hold_turn();
	ASSERT_NE(file, nullptr);
	EXPECT_EQ(file->magic, TURN_MAGIC);
	EXPECT_EQ(file->version, TURN_VERSION);
	std::string path;
	ASSERT_EQ(turn_path(getpid(), &path).kind, CLIENT_OK);
	int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
	ASSERT_NE(fd, -1);
	struct stat seen;
	ASSERT_EQ(fstat(fd, &seen), 0);
	EXPECT_EQ(seen.st_size, static_cast<off_t>(sizeof(t_turn_file)));
	EXPECT_EQ(ftruncate(fd, 0), -1);
	EXPECT_EQ(errno, EPERM);
	close(fd);
}

} // namespace
