#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core_support.h"
#include "libzal.h"

using core_test::quoted;
using core_test::writes_of;
using core_test::wrote_bytewise;

class Putchar : public ::testing::TestWithParam<char> {};

TEST_P(Putchar, WritesTheByteInOneCallToFdOne)
{
	const char c = GetParam();
	EXPECT_TRUE(
		wrote_bytewise(writes_of([&] { zal_putchar(c); }), 1, std::string(1, c)));
}

TEST_P(Putchar, FdVariantWritesOnlyToItsFd)
{
	const char c = GetParam();
	EXPECT_TRUE(wrote_bytewise(writes_of([&] { zal_putchar_fd(c, 2); }), 2,
	                           std::string(1, c)));
	EXPECT_TRUE(wrote_bytewise(writes_of([&] { zal_putchar_fd(c, 9); }), 9,
	                           std::string(1, c)));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Bytes, Putchar,
	::testing::Values('a', '\0', '\n', '\x7f', '\xe9', '\xff'));
// clang-format on

struct NumberCase {
	int n;
	const char *text;
};

void PrintTo(const NumberCase &t, std::ostream *os)
{
	*os << t.n;
}

// Digit by digit: each value's text has one call per character.
const auto kNumbers = ::testing::Values(
	NumberCase{0, "0"}, NumberCase{7, "7"}, NumberCase{-7, "-7"},
	NumberCase{10, "10"}, NumberCase{-10, "-10"}, NumberCase{100, "100"},
	NumberCase{1000000000, "1000000000"}, NumberCase{INT_MAX, "2147483647"},
	NumberCase{-INT_MAX, "-2147483647"}, NumberCase{INT_MIN, "-2147483648"});

class Putnbr : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Putnbr, WritesDecimalOneByteACallToFdOne)
{
	const NumberCase &t = GetParam();
	EXPECT_TRUE(wrote_bytewise(writes_of([&] { zal_putnbr(t.n); }), 1, t.text));
}

TEST_P(Putnbr, FdVariantWritesOnlyToItsFd)
{
	const NumberCase &t = GetParam();
	EXPECT_TRUE(wrote_bytewise(writes_of([&] { zal_putnbr_fd(t.n, 2); }), 2, t.text));
}

TEST_P(Putnbr, EndlAddsOneNewlineCall)
{
	const NumberCase &t = GetParam();
	const std::string line = std::string(t.text) + "\n";

	EXPECT_TRUE(wrote_bytewise(writes_of([&] { zal_putnbrendl(t.n); }), 1, line));
	EXPECT_TRUE(
		wrote_bytewise(writes_of([&] { zal_putnbrendl_fd(t.n, 5); }), 5, line));
}

INSTANTIATE_TEST_SUITE_P(Values, Putnbr, kNumbers);

TEST(PutnbrCalls, MostNegativeIntIsElevenCalls)
{
	const std::vector<fake::Write> calls = writes_of([] { zal_putnbr(INT_MIN); });

	EXPECT_EQ(calls.size(), 11u);
	EXPECT_TRUE(wrote_bytewise(calls, 1, "-2147483648"));
}

TEST(PutnbrCalls, EndlOfZeroIsTwoCalls)
{
	const std::vector<fake::Write> calls = writes_of([] { zal_putnbrendl(0); });

	EXPECT_EQ(calls.size(), 2u);
	EXPECT_TRUE(wrote_bytewise(calls, 1, "0\n"));
}

struct BaseOutputCase {
	int nbr;
	const char *base;
	std::string text;
};

void PrintTo(const BaseOutputCase &t, std::ostream *os)
{
	*os << t.nbr << " in " << quoted(t.base);
}

class Putnbrbase : public ::testing::TestWithParam<BaseOutputCase> {};

TEST_P(Putnbrbase, WritesDigitsOfBaseOneByteACall)
{
	const BaseOutputCase &t = GetParam();
	EXPECT_TRUE(wrote_bytewise(writes_of([&] { zal_putnbrbase(t.nbr, t.base); }), 1,
	                           t.text));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, Putnbrbase, ::testing::Values(
	BaseOutputCase{72, "01", "1001000"},
	BaseOutputCase{10, "01", "1010"},
	BaseOutputCase{0, "01", "0"},
	BaseOutputCase{0, "xy", "x"},
	BaseOutputCase{-255, "0123456789abcdef", "-ff"},
	BaseOutputCase{255, "0123456789ABCDEF", "FF"},
	BaseOutputCase{-2147483647 - 1, "01", "-1" + std::string(31, '0')},
	BaseOutputCase{INT_MAX, "01", std::string(31, '1')},
	BaseOutputCase{INT_MIN, "0123456789", "-2147483648"},
	BaseOutputCase{35, "0123456789abcdefghijklmnopqrstuvwxyz", "z"},
	BaseOutputCase{36, "0123456789abcdefghijklmnopqrstuvwxyz", "10"},
	// Output takes bytes a conversion base refuses.
	BaseOutputCase{2, " 1", "1 "},
	BaseOutputCase{2, "\xe9\xea", "\xea\xe9"}));
// clang-format on

// Not even the '-' of a negative value is written for a refused base.
// clang-format off
INSTANTIATE_TEST_SUITE_P(RefusedBase, Putnbrbase, ::testing::Values(
	BaseOutputCase{5, "0", ""},
	BaseOutputCase{5, "", ""},
	BaseOutputCase{5, "0+1", ""},
	BaseOutputCase{-5, "0-1", ""},
	BaseOutputCase{-5, "0110", ""}));
// clang-format on
