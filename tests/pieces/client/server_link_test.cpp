#include <gtest/gtest.h>

#include <errno.h>
#include <limits.h>

#include "cases.h"
#include "client/process_state.h"
#include "client/server_link.h"

namespace {

// Signal 0 only: were a pid below 1 let through, kill() would merely say
// that it reached the group or every process, and send nothing.
class SignalServerRefuses : public ::testing::TestWithParam<int> {};

TEST_P(SignalServerRefuses, PidsBelowOne)
{
	t_server server{.pid = GetParam()};
	t_client_result refused = signal_server(&server, 0);
	EXPECT_EQ(refused.kind, CLIENT_CANNOT_SIGNAL);
	EXPECT_EQ(refused.error, EINVAL);
}

INSTANTIATE_TEST_SUITE_P(ProcessGroupsAndAll, SignalServerRefuses,
                         ::testing::Values(0, -1, INT_MIN));

// What a look waits before the next, for what it found in the record, and
// whether a handler still running counts.
struct LookCase {
	const char *name;
	t_process_state seen;
	bool handlers;
	bool waits;
	bool stopped;
};

PRINT_BY_NAME(LookCase);

class LookStep : public ::testing::TestWithParam<LookCase> {};

// A server with a signal pending that runs takes it within microseconds,
// so the next look comes well within a pause; a stopped one may stay so
// for long, and looking at it every pause would burn a processor. A
// client that reads the server's word waits for its handlers too, which
// block both signals while they run; any other client must not, as a
// receiver of another make may block them for good.
TEST_P(LookStep, FitsTheServersState)
{
	const LookCase &c = GetParam();
	int64_t step = look_step_ns(&c.seen, c.handlers);
	if (!c.waits)
		EXPECT_EQ(step, 0);
	else if (c.stopped)
		EXPECT_GE(step, 10 * PAUSE_NS);
	else
		EXPECT_TRUE(step > 0 && step < PAUSE_NS) << step;
}

constexpr uint64_t kOne = uint64_t{1} << (SIGUSR1 - 1);
constexpr uint64_t kZero = uint64_t{1} << (SIGUSR2 - 1);
constexpr uint64_t kOther = uint64_t{1} << (SIGTERM - 1);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Records, LookStep,
	::testing::Values(
		LookCase{"Clear", {'S', 0, 0, USER_SIGNALS}, false, false, false},
		LookCase{"OtherSignalPending", {'R', kOther, 0, USER_SIGNALS}, false, false, false},
		LookCase{"StoppedClear", {'T', 0, 0, USER_SIGNALS}, false, false, false},
		LookCase{"RunningOne", {'R', kOne, 0, USER_SIGNALS}, false, true, false},
		LookCase{"SleepingZero", {'S', kZero, 0, USER_SIGNALS}, false, true, false},
		LookCase{"StoppedOne", {'T', kOne, 0, USER_SIGNALS}, false, true, true},
		LookCase{"TracedBoth", {'t', kOne | kZero, 0, USER_SIGNALS}, false, true, true},
		LookCase{"HandlerRunning", {'R', 0, USER_SIGNALS, USER_SIGNALS}, true, true, false},
		LookCase{"StoppedInAHandler", {'T', 0, USER_SIGNALS, USER_SIGNALS}, true, true, true},
		LookCase{"OtherSignalBlocked", {'R', 0, kOther, USER_SIGNALS}, true, false, false},
		LookCase{"BlockedForAnotherMake", {'S', 0, USER_SIGNALS, USER_SIGNALS}, false, false,
	                 false}),
	programs::by_name);
// clang-format on

} // namespace
