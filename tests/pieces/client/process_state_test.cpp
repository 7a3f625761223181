/*
 * Tries the client's reading of a process's status record, first on text and then on live
 * processes. Records composed by record() or written out by hand go through parse_process_state(),
 * which must give the state and signal sets of the sound ones and refuse the broken ones. A forked
 * child is then followed through one open descriptor while it runs, is stopped and is ended. The
 * last tests ask whether /proc and given pids belong to the caller's own pid namespace.
 */
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "cases.h"
#include "client/process_state.h"
#include "forked_child.h"

namespace {

using namespace std::chrono_literals;

// A record as the kernel writes it, with the lines a client reads.
std::string record(const std::string &state, const std::string &thread,
                   const std::string &shared, const std::string &caught)
{
	// The blocked set is zero in every record made here, so these cases check nothing about it.
	return "Name:\tserver\nUmask:\t0022\nState:\t" + state
	       + "\nTgid:\t42\nPid:\t42\nSigQ:\t0/96333\nSigPnd:\t" + thread
	       + "\nShdPnd:\t" + shared + "\nSigBlk:\t0000000000000000\n"
	       + "SigIgn:\t0000000000000000\nSigCgt:\t" + caught
	       + "\nCapInh:\t0000000000000000\n";
}

const std::string kNone = "0000000000000000";
// Signal n is bit n - 1 of a mask: with SIGUSR1 as 10 and SIGUSR2 as 12, 0x200 + 0x800 gives
// 0xa00.
const std::string kUser = "0000000000000a00"; // SIGUSR1 and SIGUSR2

struct Parsed {
	const char *name;
	std::string text;
	char state;
	// The union of SigPnd and ShdPnd: SharedPending and ThreadPending each fill just one of them,
	// so a parser that dropped either set would fail a case.
	uint64_t pending;
	uint64_t caught;
};

PRINT_BY_NAME(Parsed);

class ParseRecord : public ::testing::TestWithParam<Parsed> {};

TEST_P(ParseRecord, ReadsStateAndBothPendingSetsAndTheCaughtOnes)
{
	t_process_state got{};
	ASSERT_TRUE(parse_process_state(GetParam().text.data(), GetParam().text.size(),
	                                &got));
	EXPECT_EQ(got.state, GetParam().state);
	EXPECT_EQ(got.pending, GetParam().pending);
	EXPECT_EQ(got.caught, GetParam().caught);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	ProcessState, ParseRecord,
	::testing::Values(
		Parsed{"Idle", record("R (running)", kNone, kNone, kUser), 'R', 0,
	               USER_SIGNALS},
		// kill() leaves a signal pending for the process, not a thread.
		Parsed{"SharedPending", record("S (sleeping)", kNone, kUser, kUser),
	               'S', USER_SIGNALS, USER_SIGNALS},
		Parsed{"ThreadPending", record("R (running)", "0000000000000200", kNone, kNone),
	               'R', uint64_t{1} << (SIGUSR1 - 1), 0},
		Parsed{"Stopped", record("T (stopped)", kNone, kNone, kUser), 'T', 0,
	               USER_SIGNALS},
		Parsed{"HighestSignal", record("Z (zombie)", "8000000000000000", kNone,
	                                       "ffffffffffffffff"),
	               'Z', uint64_t{1} << 63, ~uint64_t{0}}),
	programs::by_name);
// clang-format on

struct Broken {
	const char *name;
	std::string text;
};

PRINT_BY_NAME(Broken);

class RefuseRecord : public ::testing::TestWithParam<Broken> {};

TEST_P(RefuseRecord, MissingOrMalformedFieldsAreRefused)
{
	t_process_state got{};
	EXPECT_FALSE(parse_process_state(GetParam().text.data(), GetParam().text.size(),
	                                 &got));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	ProcessState, RefuseRecord,
	::testing::Values(
		Broken{"Empty", ""},
		Broken{"NoShdPnd", "State:\tR\nSigPnd:\t" + kNone + "\nSigCgt:\t" + kNone + "\n"},
		Broken{"ShortMask", record("R (running)", "0a00", kNone, kUser)},
		Broken{"UpperCaseDigit", record("R (running)", kNone, kNone, "0000000000000A00")},
		// A field name must begin its line: "XSigCgt" is not SigCgt.
		Broken{"NameInsideALine", "Name:\tx\nState:\tR\nSigPnd:\t" + kNone
	                                  + "\nShdPnd:\t" + kNone + "\nXSigCgt:\t" + kUser + "\n"},
		// Cut off in the middle of the mask, as a short read would leave it.
		Broken{"CutShort", [] {
			       std::string whole = record("R (running)", kNone, kNone, kUser);
			       // "SigCgt:" and its tab take 8 bytes, so 12 leaves 4 of the mask's 16 digits.
			       return whole.substr(0, whole.find("SigCgt") + 12);
		       }()}),
	programs::by_name);
// clang-format on

// The descriptor is read anew each time, from its start.
TEST(ProcessState, ReadingAgainSeesTheRecordAsItIsNow)
{
	support::ForkedChild child([]() -> int {
		for (;;)
			pause();
	});
	ASSERT_NE(child.pid(), -1);
	// Opened once and kept: the descriptor stays tied to this child, even after its pid is free
	// again.
	int fd = open(proc_entry(child.pid(), "status").c_str(), O_RDONLY | O_CLOEXEC);
	ASSERT_NE(fd, -1);
	t_process_state got{};
	ASSERT_EQ(read_process_state(fd, &got).kind, CLIENT_OK);
	EXPECT_FALSE(is_stopped(&got));
	kill(child.pid(), SIGSTOP);
	// kill() may return before the child has stopped, hence the repeated looks; a failed read ends
	// the loop too.
	while (read_process_state(fd, &got).kind == CLIENT_OK && !is_stopped(&got))
		usleep(1000);
	EXPECT_TRUE(is_stopped(&got));
	child.end();
	// A zombie's record can still be read, so ESRCH here depends on end() having reaped the child.
	t_client_result gone = read_process_state(fd, &got);
	EXPECT_NE(gone.kind, CLIENT_OK);
	EXPECT_EQ(gone.error, ESRCH);
	close(fd);
}

// The namespaces other than one's own are tried end to end.
TEST(ProcessState, OwnProcAndOwnPidNamespaceAreRecognised)
{
	EXPECT_EQ(proc_is_own().kind, CLIENT_OK);
	EXPECT_TRUE(in_own_pid_namespace(getpid()));
	// Holds when the parent shares this namespace; for a parent outside it getppid() gives 0.
	EXPECT_TRUE(in_own_pid_namespace(getppid()));
}

TEST(ProcessState, NamespaceOfAProcessThatIsGoneIsNotOwn)
{
	support::ForkedChild child([] { return 0; });
	ASSERT_NE(child.pid(), -1);
	pid_t gone = child.pid();
	// The wait must come first: until it is reaped, the exited child keeps its /proc entry.
	ASSERT_EQ(child.wait(60s), 0);
	EXPECT_FALSE(in_own_pid_namespace(gone));
}

} // namespace
