// Programs started in odd ways: standard descriptors closed or leading
// nowhere, and signals blocked by the parent.

#include "programs.h"

#include "client/process_state.h"
#include "turn.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using namespace programs;

namespace {

using OddStart = ServerTest;

std::string link_of(pid_t pid, int fd)
{
	std::string path = proc_entry(pid, "fd/") + std::to_string(fd);
	char target[256];
	ssize_t got = readlink(path.c_str(), target, sizeof target);
	return got > 0 ? std::string(target, static_cast<size_t>(got)) : "";
}

// The echo fails at once and the client goes on: it must not die of
// SIGPIPE, as it would at the first failed write as `client ... | head`.
TEST_F(OddStart, ClientWhoseReaderHasGoneStillSendsTheWholeText)
{
	int ends[2];
	ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
	int write_end = ends[1];
	close(ends[0]);
	const std::string text = "nobody reads the echo";
	auto no_reader = [write_end] { dup2(write_end, 1); };
	Ended run = start_client(text, {{}, no_reader})->finish();
	close(write_end);
	EXPECT_EQ(run.status, 0);
	EXPECT_TRUE(server->wait_for(server_lines("", text)));
}

// What the client opens must not take the place of standard input, output
// or error: its echo would go into it.
TEST_F(OddStart, ClientStartedWithoutStandardDescriptorsPutsNothingInTheirPlace)
{
	// A client started now waits with everything it opens still open.
	HeldTurn turn(server->pid());
	ASSERT_TRUE(turn.held());
	auto none = [] {
		close(0);
		close(1);
		close(2);
	};
	std::unique_ptr<Started> client = start_client("Hi", {{}, none});
	// Waiting for its turn, it has opened all it opens: the server's
	// record and its turn file, which alone the child had before exec().
	auto opened = [&client](const std::string &name) {
		for (int fd = 0; fd < 16; fd++)
			if (link_of(client->pid(), fd).ends_with(name))
				return true;
		return false;
	};
	auto waiting = [&] { return opened("/status") && opened(turn_file_link()); };
	ASSERT_TRUE(eventually(waiting));
	for (int fd = 0; fd <= 2; fd++)
		EXPECT_EQ(link_of(client->pid(), fd), "/dev/null") << fd;
	turn.release();
	EXPECT_EQ(client->finish().status, 0);
	EXPECT_TRUE(server->wait_for(server_lines("", "Hi")));
}

// The mask of blocked signals survives exec(): a server that kept it
// would never take a signal, and its clients would wait for ever.
TEST_F(OddStart, ServerStartedWithTheSignalsBlockedTakesThem)
{
	auto blocked = [] {
		sigset_t both;
		sigemptyset(&both);
		sigaddset(&both, SIGUSR1);
		sigaddset(&both, SIGUSR2);
		sigprocmask(SIG_BLOCK, &both, nullptr);
	};
	server = std::make_unique<Server>();
	ASSERT_TRUE(server->start({{}, blocked}));
	EXPECT_EQ(start_client("Hi")->finish().status, 0);
	EXPECT_TRUE(server->wait_for(server_lines("", "Hi")));
}

} // namespace
