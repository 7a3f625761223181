#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core_support.h"
#include "libzal.h"

using core_test::Owned;
using core_test::quoted;

struct AtoiCase {
	const char *str;
	int value;
};

void PrintTo(const AtoiCase &t, std::ostream *os)
{
	*os << quoted(t.str);
}

class Atoi : public ::testing::TestWithParam<AtoiCase> {};

TEST_P(Atoi, ReadsLeadingDecimalNumber)
{
	EXPECT_EQ(zal_atoi(GetParam().str), GetParam().value);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Whitespace, Atoi, ::testing::Values(
	AtoiCase{" \t\n-0012xyz", -12},
	AtoiCase{"\v\f\r+5", 5},
	AtoiCase{"   ", 0},
	// Bytes 8 and 14 lie just outside the skipped run 9..13.
	AtoiCase{"\b5", 0},
	AtoiCase{"\x0e" "5", 0},
	// A byte above 127 is neither whitespace nor a digit.
	AtoiCase{"\xe9" "5", 0},
	AtoiCase{"\xb9", 0}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Signs, Atoi, ::testing::Values(
	AtoiCase{"", 0},
	AtoiCase{"abc", 0},
	AtoiCase{"-", 0},
	AtoiCase{"+", 0},
	AtoiCase{"+42", 42},
	AtoiCase{"-0", 0},
	AtoiCase{"+-7", 0},
	AtoiCase{"-+7", 0},
	AtoiCase{"--7", 0},
	AtoiCase{"- 7", 0},
	AtoiCase{"12 34", 12},
	AtoiCase{"7-3", 7}));
// clang-format on

// Past 32 bits the result is the low 32 bits of the magnitude, negated
// with wrap-around for a minus sign.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Wrap, Atoi, ::testing::Values(
	AtoiCase{"2147483647", INT_MAX},
	AtoiCase{"-2147483647", -INT_MAX},
	AtoiCase{"2147483648", INT_MIN},
	AtoiCase{"-2147483648", INT_MIN},
	AtoiCase{"4294967295", -1},
	AtoiCase{"4294967296", 0},
	AtoiCase{"-4294967297", -1},
	AtoiCase{"8589934597", 5},
	AtoiCase{"922337203685477580", -858993460},
	AtoiCase{"9223372036854775799", -9},
	AtoiCase{"-9223372036854775799", 9}));
// clang-format on

// The nineteenth digit reaches the limit once the magnitude passes
// 922337203685477579; from then on the result is -1, or 0 with a minus,
// whatever follows.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Limit, Atoi, ::testing::Values(
	AtoiCase{"9223372036854775800", -1},
	AtoiCase{"9223372036854775807", -1},
	AtoiCase{"-9223372036854775800", 0},
	AtoiCase{"-9223372036854775808", 0},
	AtoiCase{"9223372036854775809", -1},
	AtoiCase{"12345678901234567890", -1},
	AtoiCase{"-12345678901234567890", 0},
	AtoiCase{"99999999999999999999999999999", -1},
	AtoiCase{"922337203685477580000000abc", -1},
	// Leading zeros keep the magnitude at 0 and never reach the limit.
	AtoiCase{"000000000000000000000000000042", 42},
	AtoiCase{"-000000000000000000000000000042", -42}));
// clang-format on

struct ItoaCase {
	long n;
	std::string text;
};

// A row near a limit of long or unsigned long, whose digits depend on
// their width: the text is the one the C++ library writes.
template <class Case> Case near_limit(decltype(Case::n) n)
{
	return {n, std::to_string(n)};
}

void PrintTo(const ItoaCase &t, std::ostream *os)
{
	*os << t.n;
}

class Itoa : public ::testing::TestWithParam<ItoaCase> {};

TEST_P(Itoa, GivesDecimalForm)
{
	Owned text(zal_itoa(GetParam().n));

	ASSERT_NE(text, nullptr);
	EXPECT_EQ(text.get(), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, Itoa, ::testing::Values(
	ItoaCase{0, "0"},
	ItoaCase{7, "7"},
	ItoaCase{-7, "-7"},
	ItoaCase{-57, "-57"},
	ItoaCase{9, "9"},
	ItoaCase{10, "10"},
	ItoaCase{-10, "-10"},
	ItoaCase{100, "100"},
	ItoaCase{INT_MIN, "-2147483648"},
	near_limit<ItoaCase>(LONG_MAX),
	near_limit<ItoaCase>(LONG_MIN + 1),
	near_limit<ItoaCase>(LONG_MIN)));
// clang-format on

struct UtoaCase {
	unsigned long n;
	std::string text;
};

void PrintTo(const UtoaCase &t, std::ostream *os)
{
	*os << t.n;
}

class Utoa : public ::testing::TestWithParam<UtoaCase> {};

TEST_P(Utoa, GivesDecimalDigits)
{
	Owned text(zal_utoa(GetParam().n));

	ASSERT_NE(text, nullptr);
	EXPECT_EQ(text.get(), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, Utoa, ::testing::Values(
	UtoaCase{0, "0"},
	UtoaCase{1, "1"},
	UtoaCase{10, "10"},
	// Past 32 bits where long has 64; where it has 32, the sum wraps to 0.
	near_limit<UtoaCase>(UINT_MAX + 1UL),
	near_limit<UtoaCase>(ULONG_MAX / 2 + 1),
	near_limit<UtoaCase>(ULONG_MAX - 1),
	near_limit<UtoaCase>(ULONG_MAX)));
// clang-format on
