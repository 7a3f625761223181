#include <gtest/gtest.h>

#include <errno.h>
#include <limits.h>

#include "server_link.h"

namespace {

// Signal 0 only: were a pid below 1 let through, kill() would merely say
// that it reached the group or every process, and send nothing.
class SignalServerRefuses : public ::testing::TestWithParam<int> {};

TEST_P(SignalServerRefuses, PidsBelowOne)
{
	errno = 0;
	EXPECT_EQ(signal_server(GetParam(), 0), -1);
	EXPECT_EQ(errno, EINVAL);
}

INSTANTIATE_TEST_SUITE_P(ProcessGroupsAndAll, SignalServerRefuses,
                         ::testing::Values(0, -1, INT_MIN));

} // namespace
