/*
 * Runs read_pid over a table of strings and compares the int it returns with the expected one. A
 * positive number means the string was accepted, and 0 stands for each refusal, so "0" itself
 * counts as refused. Both suites share one test body.
 */
#include <gtest/gtest.h>

#include <limits.h>

#include "read_pid.h"

namespace {

struct PidCase {
	const char *arg;
	int pid;
};

class ReadPid : public ::testing::TestWithParam<PidCase> {};

TEST_P(ReadPid, GivesThePidOrZero)
{
	EXPECT_EQ(read_pid(GetParam().arg), GetParam().pid) << GetParam().arg;
}

// The long run of zeros before a 1 shows that a refusal must rest on the value, not on the number
// of digits.
INSTANTIATE_TEST_SUITE_P(
	Accepted, ReadPid,
	::testing::Values(PidCase{"123", 123}, PidCase{" \t\n\v\f\r+123", 123},
	                  PidCase{"123abc", 123}, PidCase{"12 34", 12},
	                  PidCase{"0042", 42}, PidCase{"2147483647", INT_MAX},
	                  PidCase{"000000000000000000000001", 1}));

// zal_atoi would wrap these: 4294967297 reads as 1, 2147483648 as a
// negative number, twenty digits as -1.
INSTANTIATE_TEST_SUITE_P(
	Refused, ReadPid,
	::testing::Values(PidCase{"", 0}, PidCase{"abc", 0}, PidCase{"0", 0},
	                  PidCase{"-5", 0}, PidCase{"-0", 0}, PidCase{"+-7", 0},
	                  PidCase{"++7", 0}, PidCase{"+ 7", 0},
	                  PidCase{"\x80" "5", 0}, PidCase{"\b5", 0},
	                  PidCase{"2147483648", 0}, PidCase{"4294967297", 0},
	                  PidCase{"99999999999999999999", 0},
	                  PidCase{"9223372036854775807", 0}));

} // namespace
