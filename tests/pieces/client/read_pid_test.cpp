#include <gtest/gtest.h>

#include <ctype.h>
#include <limits.h>
#include <stdio.h>

#include <map>
#include <optional>
#include <string>

#include "client/read_pid.h"

// The client's zal_atoi (the test is linked with --wrap=zal_atoi): the
// library's, unless a test makes it give `forced_atoi`, as one that
// misreads its limits would.
static std::optional<int> forced_atoi;

extern "C" int __real_zal_atoi(const char *str);
extern "C" int __wrap_zal_atoi(const char *str)
{
	return forced_atoi ? *forced_atoi : __real_zal_atoi(str);
}

namespace {

struct PidCase {
	const char *arg;
	int pid;
};

// The argument in letters, digits and underscores, as a test's name must
// be: each other byte is a word of its own, between underscores.
std::string spelt(const PidCase &c)
{
	static const std::map<char, std::string> words = {
		{' ', "Space"},        {'\t', "Tab"},      {'\n', "Newline"},
		{'\v', "VerticalTab"}, {'\f', "FormFeed"}, {'\r', "Return"},
		{'\b', "Backspace"},   {'+', "Plus"},      {'-', "Minus"}};
	std::string name;
	bool after_word = false;
	for (const char *at = c.arg; *at != '\0'; at++) {
		const bool word = !isalnum(static_cast<unsigned char>(*at));
		if (!name.empty() && (word || after_word))
			name += '_';
		after_word = word;
		if (!word) {
			name += *at;
		} else if (words.count(*at) != 0) {
			name += words.at(*at);
		} else {
			char byte[8];
			snprintf(byte, sizeof byte, "Byte%02X",
			         static_cast<unsigned char>(*at));
			name += byte;
		}
	}
	return name.empty() ? "Empty" : name;
}

// Each case is named by what it reads, in GoogleTest's names and in
// CTest's.
void PrintTo(const PidCase &c, std::ostream *os)
{
	*os << spelt(c);
}

constexpr auto by_arg = [](const ::testing::TestParamInfo<PidCase> &info) {
	return spelt(info.param);
};

class ReadPid : public ::testing::TestWithParam<PidCase> {};

TEST_P(ReadPid, GivesThePidOrZero)
{
	EXPECT_EQ(read_pid(GetParam().arg), GetParam().pid) << GetParam().arg;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Accepted, ReadPid,
	::testing::Values(PidCase{"123", 123}, PidCase{" \t\n\v\f\r+123", 123},
	                  PidCase{"123abc", 123}, PidCase{"12 34", 12},
	                  PidCase{"0042", 42}, PidCase{"2147483647", INT_MAX},
	                  PidCase{"000000000000000000000001", 1}),
	by_arg);
// clang-format on

// zal_atoi would wrap these: 4294967297 reads as 1, 2147483648 as a
// negative number, twenty digits as -1; and with a minus sign too,
// -4294967295 as 1 and -2147483649 as 2147483647, pids of other processes.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
	Refused, ReadPid,
	::testing::Values(PidCase{"", 0}, PidCase{"abc", 0}, PidCase{"0", 0},
	                  PidCase{"-5", 0}, PidCase{"-0", 0}, PidCase{"+-7", 0},
	                  PidCase{"-4294967295", 0}, PidCase{"-2147483649", 0},
	                  PidCase{"++7", 0}, PidCase{"+ 7", 0},
	                  PidCase{"\x80" "5", 0}, PidCase{"\b5", 0},
	                  PidCase{"2147483648", 0}, PidCase{"4294967297", 0},
	                  PidCase{"99999999999999999999", 0},
	                  PidCase{"9223372036854775807", 0}),
	by_arg);
// clang-format on

// Digits that read_pid itself finds sound, turned by zal_atoi into a pid
// that kill() would take for a process group or for every process.
class ReadPidOfBadAtoi : public ::testing::TestWithParam<int> {
protected:
	void TearDown() override { forced_atoi.reset(); }
};

TEST_P(ReadPidOfBadAtoi, GivesZero)
{
	forced_atoi = GetParam();
	EXPECT_EQ(read_pid("123"), 0);
}

INSTANTIATE_TEST_SUITE_P(Refused, ReadPidOfBadAtoi, ::testing::Values(-1, 0, INT_MIN));

} // namespace
