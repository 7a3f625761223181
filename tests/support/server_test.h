#ifndef SERVER_TEST_H
#define SERVER_TEST_H

// A server started for each test, and clients that send to it; or one
// started as a container's first process. Either waits for its signals in
// one mode or the other, and a test may run against both.

#include "server.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace programs {

// How the server waits for its signals: spinning, as it does by default,
// or asleep until a character is complete (--wait).
struct Mode {
	const char *name;
	std::vector<std::string> options; // on its command line
};

inline void PrintTo(const Mode &mode, std::ostream *os)
{
	*os << mode.name;
}

inline const Mode kSpinning = {"Spinning", {}};
inline const Mode kWaiting = {"Waiting", {"--wait"}};

class ServerTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(server->start({}, mode.options)); }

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
	::testing::AssertionResult clients_at_once(const std::vector<std::string> &texts,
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
	::testing::AssertionResult server_ends_with_lines_for(const std::string &text);
	// Holds the server, and every client started after, to `cpus`.
	void hold_to(const cpu_set_t &cpus);
	// Starts the server as kOwnPidNamespace says, with `env` set in its
	// environment, in place of SetUp(); the test is skipped where no such
	// namespace can be made.
	void start_in_own_pid_namespace(const std::vector<std::string> &env = {});

	Mode mode = kSpinning; // the server's, set before SetUp()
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

// The parameter of a test run against the server in each mode: the mode
// alone, or the mode and a case of the test's own.
inline const Mode &mode_of(const Mode &mode)
{
	return mode;
}

template <typename Case> const Mode &mode_of(const std::tuple<Mode, Case> &param)
{
	return std::get<0>(param);
}

// A test of the fixture `Base` (ServerTest, or one made from it) whose
// server waits as its parameter says; the_case() is the test's own case.
template <typename Base, typename Param = Mode>
class InEachMode : public Base, public ::testing::WithParamInterface<Param> {
protected:
	InEachMode() { this->mode = mode_of(this->GetParam()); }
	const auto &the_case() const { return std::get<1>(this->GetParam()); }
};

// Both modes, for INSTANTIATE_TEST_SUITE_P; with `cases`, every case in
// each mode.
inline auto each_mode()
{
	return ::testing::Values(kSpinning, kWaiting);
}

template <typename... Cases> auto each_mode_with(Cases... cases)
{
	return ::testing::Combine(each_mode(), ::testing::Values(cases...));
}

// The name of a test's own case, as it prints; none for the mode alone.
inline std::string case_name(const Mode &)
{
	return "";
}

template <typename Case> std::string case_name(const std::tuple<Mode, Case> &param)
{
	return ::testing::PrintToString(std::get<1>(param));
}

// Names a test "<mode><case>": WaitingHi.
inline constexpr auto by_mode = [](const auto &info) {
	return std::string(mode_of(info.param).name) + case_name(info.param);
};

} // namespace programs

#endif
