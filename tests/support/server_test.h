#ifndef SERVER_TEST_H
#define SERVER_TEST_H

// A server started for each test, and clients that send to it; or one
// started as a container's first process.

#include "server.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace programs {

class ServerTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(server->start()); }

	// A client that sends `text` to the server.
	std::unique_ptr<Started> start_client(const std::string &text,
	                                      const Launch &how = {});
	// A child process that sends `bits` to the server, as the client sends
	// them or as fast as it can, and ends; it has been waited for.
	::testing::AssertionResult send_from_child(const std::vector<int> &bits,
	                                           bool paced);
	// Starts a client for each of `texts` at once, each started as `hows`
	// says if it says: each ends with success and its echo, and the server
	// prints the texts one after another, in whichever order the clients
	// took their turns.
	::testing::AssertionResult clients_at_once(
		const std::vector<std::string> &texts,
		const std::vector<Launch> &hows = {});
	// Whether the server's output grows to `bytes`; compared with them
	// once it has written as much, or the wait is over.
	::testing::AssertionResult server_wrote(const std::string &bytes);
	// Whether `client` ended well having sent `text` whole as the server's
	// first: it said nothing, and its echo (after `echo_prefix`, what was
	// read of it elsewhere) and the server's lines are exact.
	::testing::AssertionResult arrived_whole(Started &client, const std::string &text,
	                                         const std::string &echo_prefix = "");
	// Whether the server's output comes to end with the lines for `text`,
	// whatever it had received before.
	::testing::AssertionResult server_ends_with_lines_for(
		const std::string &text);
	// Holds the server, and every client started after, to `cpus`.
	void hold_to(const cpu_set_t &cpus);
	// Starts the server as kOwnPidNamespace says, with `env` set in its
	// environment, in place of SetUp(); the test is skipped where no such
	// namespace can be made.
	void start_in_own_pid_namespace(const std::vector<std::string> &env = {});

	std::optional<cpu_set_t> held_to;
	std::unique_ptr<Server> server = std::make_unique<Server>();
};

// The server started as kOwnPidNamespace says: pid 1 of a pid namespace of
// its own, which names every sender from outside 0. A test is skipped
// where no such namespace can be made.
class ContainedServerTest : public ServerTest {
protected:
	void SetUp() override { start_in_own_pid_namespace(); }
};

} // namespace programs

#endif
