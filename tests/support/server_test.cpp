/*
 * Sends text or bits to the running server from separate processes, then checks the bytes that
 * come back against those the oracle computes. The helpers first wait for the server's output to
 * reach the expected bytes. Only when that wait fails do they take a fresh copy of the output and
 * compare it to explain the difference. The server must have been started before a helper is
 * called, since its process id is read then.
 */
#include "server_test.h"

#include "namespaces.h"
#include "oracle.h"
#include "senders.h"

#include <signal.h>

#include <algorithm>

namespace programs {

namespace {

std::string joined(const std::vector<std::string> &texts)
{
	std::string all;
	for (const std::string &text : texts)
		all += text;
	return all;
}

// The server's lines for `texts` sent one after another, in every order;
// all of them have the same size.
std::vector<std::string> lines_in_any_order(std::vector<std::string> texts)
{
	std::vector<std::string> orders;
	// next_permutation() ends at the last order in sorting sequence, so starting unsorted would
	// miss some: {"b", "a"} is sorted first and yields "ab", then "ba". Equal texts give each
	// distinct order once.
	std::sort(texts.begin(), texts.end());
	do
		orders.push_back(server_lines("", joined(texts)));
	while (std::next_permutation(texts.begin(), texts.end()));
	return orders;
}

// The one of `orders` that agrees with `out` longest, so that a failure
// shows where the output first went wrong.
const std::string &closest(const std::string &out, const std::vector<std::string> &orders)
{
	// Length of the common prefix; the search stops at the end of the shorter string, so output
	// cut short is measured too.
	auto agreed = [&out](const std::string &lines) {
		return std::mismatch(out.begin(), out.end(), lines.begin(), lines.end())
		               .first
		       - out.begin();
	};
	// Needs at least one order, as the result is dereferenced, and returns a reference into
	// `orders`, which must outlive it.
	return *std::max_element(orders.begin(), orders.end(),
	                         [&](const std::string &a, const std::string &b) {
					 return agreed(a) < agreed(b);
				 });
}

std::string last_bytes(const std::string &out)
{
	constexpr size_t kShown = 2000;
	return out.size() > kShown ? out.substr(out.size() - kShown) : out;
}

} // namespace

std::unique_ptr<Started> ServerTest::start_client(const std::string &text,
                                                  const Launch &how)
{
	auto client = std::make_unique<Started>(
		std::vector<std::string>{CLIENT_PATH, std::to_string(server->pid()),
	                                 text},
		how);
	if (held_to)
		sched_setaffinity(client->pid(), sizeof *held_to, &*held_to);
	return client;
}

::testing::AssertionResult ServerTest::send_from_child(const std::vector<int> &bits,
                                                       bool paced)
{
	const pid_t to = server->pid();
	support::ForkedChild child([&] {
		if (paced)
			return send_bits(to, bits) ? 0 : 1;
		// Nothing waits between signals here, and a standard signal already pending is not queued
		// again, so the server may see fewer than were sent.
		for (int bit : bits)
			kill(to, bit ? SIGUSR1 : SIGUSR2);
		return 0;
	});
	if (child.wait(kLimit) != 0)
		return ::testing::AssertionFailure() << "the sending child failed";
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult
ServerTest::clients_at_once(const std::vector<std::string> &texts,
                            const std::vector<Launch> &hows)
{
	std::vector<std::unique_ptr<Started>> clients;
	// Every client is started before any is waited for; finishing each in this loop would make
	// them take turns.
	for (size_t i = 0; i < texts.size(); i++)
		clients.push_back(
			start_client(texts[i], i < hows.size() ? hows[i] : Launch{}));
	for (size_t i = 0; i < texts.size(); i++) {
		Ended run = clients[i]->finish();
		if (run.status != 0)
			return ::testing::AssertionFailure()
			       << "client " << i << ": status " << run.status;
		if (auto echo = same_bytes(run.out, client_echo(texts[i])); !echo)
			return echo << " (client " << i << ")";
	}
	const std::vector<std::string> orders = lines_in_any_order(texts);
	if (server->wait_for_one_of(orders))
		return ::testing::AssertionSuccess();
	// Output that arrived just after the wait ended is in this copy, and can still compare equal.
	const std::string out = server->output();
	return same_bytes(out, closest(out, orders));
}

::testing::AssertionResult ServerTest::server_wrote(const std::string &bytes)
{
	if (server->wait_for(bytes))
		return ::testing::AssertionSuccess();
	return same_bytes(server->output(), bytes);
}

::testing::AssertionResult ServerTest::arrived_whole(Started &client,
                                                     const std::string &text,
                                                     const std::string &echo_prefix)
{
	Ended run = client.finish();
	if (run.status != 0 || !run.err.empty())
		return ::testing::AssertionFailure()
		       << "status " << run.status << ", said " << run.err;
	if (auto echo = same_bytes(echo_prefix + run.out, client_echo(text)); !echo)
		return echo << " (the echo)";
	return server_wrote(server_lines("", text));
}

::testing::AssertionResult ServerTest::server_ends_with_lines_for(const std::string &text)
{
	// What came before `text` is unknown, so only the end of the output is tested, not the whole
	// as in server_wrote().
	if (server->wait_until(
		    [&](std::string_view out) { return ends_with_lines_for(out, text); }))
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure()
	       << "the server's last bytes: "
	       << ::testing::PrintToString(last_bytes(server->output()));
}

void ServerTest::hold_to(const cpu_set_t &cpus)
{
	// Kept for start_client(), which applies it to later clients; those already running are not
	// moved.
	held_to = cpus;
	sched_setaffinity(server->pid(), sizeof cpus, &cpus);
}

// A skip or a failure here keeps the test's body from running.
void ServerTest::start_in_own_pid_namespace(const std::vector<std::string> &env)
{
	if (std::string why = own_pid_namespace_refused(); !why.empty())
		GTEST_SKIP() << why;
	// The variables go into a copy, so kOwnPidNamespace stays unchanged for other tests.
	Launch contained = kOwnPidNamespace;
	contained.env = env;
	ASSERT_TRUE(server->start(contained, mode.options));
}

} // namespace programs
