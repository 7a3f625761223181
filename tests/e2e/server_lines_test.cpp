// server_lines, the program built on the oracle for those who check the
// server's output from outside C++: for a text with every kind of byte, it
// writes what the oracle gives and what the real server prints.

#include "programs.h"

#include <sys/mman.h>
#include <unistd.h>

using namespace programs;

namespace {

// NUL, a byte of 128 that arrives as one, high bytes that lose their top
// bit, a format's percent and the highest code.
const std::string kText("Hi\0\x80\xC3\xA9 %s\x7f!", 12);

// What server_lines writes with `text` on its standard input.
Ended server_lines_for(const std::string &text)
{
	int in = memfd_create("in", MFD_CLOEXEC);
	if (in == -1
	    || write(in, text.data(), text.size()) != static_cast<ssize_t>(text.size())
	    || lseek(in, 0, SEEK_SET) != 0)
		return {-1, "", "cannot put the text in a file"};
	Ended run = Started({SERVER_LINES_PATH}, {.setup = [in] { dup2(in, 0); }})
	                    .finish();
	close(in);
	return run;
}

TEST(ServerLines, WritesTheOraclesLinesForEveryByte)
{
	Ended run = server_lines_for(kText);
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.err, "");
	EXPECT_TRUE(same_bytes(run.out, server_lines("", kText)));
}

using ServerLinesAndServer = ServerTest;

// The text goes bit by bit, as the client would send it if it could send
// a NUL.
TEST_F(ServerLinesAndServer, WriteTheSameBytes)
{
	ASSERT_TRUE(send_bits(server->pid(), bits_of(kText)));
	Ended run = server_lines_for(kText);
	EXPECT_EQ(run.status, 0);
	EXPECT_TRUE(server_wrote(run.out));
}

} // namespace
