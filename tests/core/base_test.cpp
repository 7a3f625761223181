/*
 * Checks how number texts and bases are validated, read into a 64-bit value, written out and
 * converted from one base to another. The tables go from the single steps, the validity checks,
 * base_2_decimal and decimal_2_base, to zal_convertbase_free, which does a whole conversion.
 * Returned texts are held by Owned and texts given away are heap copies from handed_over, so a
 * wrong release shows as a leak or a double free.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core_support.h"
#include "libzal.h"
#include "zal_internal.h"

using core_test::handed_over;
using core_test::Owned;
using core_test::quoted;
using core_test::writes_of;
using zal_detail::base_2_decimal;
using zal_detail::decimal_2_base;
using zal_detail::is_base_valid;
using zal_detail::is_nbr_valid;

namespace {

// A digit's value is its position in the text, so kHex and kHexUpper hold the same values but
// accept different letters: "FF" is refused under kHex.
constexpr const char *kDec = "0123456789";
constexpr const char *kHex = "0123456789abcdef";
constexpr const char *kHexUpper = "0123456789ABCDEF";
constexpr const char *kBin = "01";

} // namespace

// The two rules side by side: output (check, seen through zal_putnbrbase)
// allows any distinct unsigned digits, conversion also refuses the space,
// control bytes, 127 and bytes above 127.
struct BaseCase {
	const char *base;
	bool for_output;
	bool for_conversion;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of BaseCase;
// quoted escapes the control bytes in a failure message.
void PrintTo(const BaseCase &t, std::ostream *os)
{
	*os << quoted(t.base);
}

class BaseRules : public ::testing::TestWithParam<BaseCase> {};

TEST_P(BaseRules, OutputCheckAndConversionCheckAgreeWithTheTable)
{
	const BaseCase &t = GetParam();
	// -1 shows the '-' and the digit at position 1 when the base is taken.
	std::string written;
	// A refused base leaves this empty, which wrote_bytewise accepts just when no write was made.
	// Position 1 is read behind the condition because the base "" has no such position; for "!~"
	// the expected text is "-~".
	if (t.for_output)
		written = {'-', t.base[1]};

	EXPECT_TRUE(core_test::wrote_bytewise(
		writes_of([&] { zal_putnbrbase(-1, t.base); }), 1, written));
	EXPECT_EQ(is_base_valid(t.base), t.for_conversion ? 1 : 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Accepted, BaseRules, ::testing::Values(
	BaseCase{"01", true, true},
	BaseCase{"!~", true, true},
	BaseCase{"0123456789abcdef", true, true},
	BaseCase{"zyxwvutsrqponmlkjihgfedcba9876543210ZYXWVUTSRQPONMLKJIHGFEDCBA",
	         true, true}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(RefusedByBoth, BaseRules, ::testing::Values(
	BaseCase{"", false, false},
	BaseCase{"0", false, false},
	BaseCase{"00", false, false},
	BaseCase{"01231", false, false},
	BaseCase{"0+1", false, false},
	BaseCase{"-1", false, false},
	BaseCase{"01+", false, false},
	BaseCase{"\xe9" "a\xe9", false, false}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(RefusedForConversionOnly, BaseRules, ::testing::Values(
	BaseCase{" 1", true, false},
	BaseCase{"0 ", true, false},
	BaseCase{"\t1", true, false},
	BaseCase{"\x01" "1", true, false},
	BaseCase{"0\x1f", true, false},
	BaseCase{"0\x7f", true, false},
	BaseCase{"0\x80", true, false},
	BaseCase{"\xe9" "1", true, false},
	BaseCase{"0\xff", true, false}));
// clang-format on

struct NbrCase {
	const char *nbr;
	const char *base;
	// False covers an empty number, a character outside the base, and a base that conversion
	// refuses even though it holds the number's digits.
	bool valid;
};

void PrintTo(const NbrCase &t, std::ostream *os)
{
	*os << quoted(t.nbr) << " in " << quoted(t.base);
}

class IsNbrValid : public ::testing::TestWithParam<NbrCase> {};

TEST_P(IsNbrValid, EveryDigitInAValidBase)
{
	const NbrCase &t = GetParam();
	// A sign counts as a foreign character here, so "-1" is refused, while zal_convertbase_free
	// takes "-255".
	EXPECT_EQ(is_nbr_valid(t.nbr, t.base), t.valid ? 1 : 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Numbers, IsNbrValid, ::testing::Values(
	NbrCase{"0", kDec, true},
	NbrCase{"9876543210", kDec, true},
	NbrCase{"ff", kHex, true},
	NbrCase{"", kDec, false},
	NbrCase{"12a", kDec, false},
	NbrCase{"FF", kHex, false},
	NbrCase{"+1", kDec, false},
	NbrCase{"-1", kDec, false},
	NbrCase{" 5", kDec, false},
	NbrCase{"\xb1", kDec, false},
	// The digits are there, but the base itself is refused.
	NbrCase{"1", "1", false},
	NbrCase{"1", " 1", false},
	NbrCase{"1", "011", false}));
// clang-format on

struct ReadCase {
	const char *nbr;
	const char *base;
	// On overflow this is 1, which can also be a number's true value, so the flag alone tells the
	// two apart.
	uint64_t value;
	int error;
};

void PrintTo(const ReadCase &t, std::ostream *os)
{
	*os << quoted(t.nbr) << " in " << quoted(t.base);
}

class Base2Decimal : public ::testing::TestWithParam<ReadCase> {};

// Digits weigh by place: "ba" in "ab" is 1 * 2 + 0 = 2. The overflow rows pass the limit at
// different steps: 1844674407370955161 * 10 still fits and adding 6 goes one past the largest
// value, whereas 1844674407370955162 * 10 is already too large.
TEST_P(Base2Decimal, ReadsValueOrFlagsOverflow)
{
	const ReadCase &t = GetParam();
	int error = 0;

	EXPECT_EQ(base_2_decimal(t.nbr, t.base, &error), t.value);
	EXPECT_EQ(error, t.error);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, Base2Decimal, ::testing::Values(
	ReadCase{"", kDec, 0, 0},
	ReadCase{"0", kDec, 0, 0},
	ReadCase{"255", kDec, 255, 0},
	ReadCase{"ff", kHex, 255, 0},
	ReadCase{"ba", "ab", 2, 0},
	ReadCase{"0000000000000000000000000000007", kDec, 7, 0},
	ReadCase{"18446744073709551615", kDec, UINT64_MAX, 0},
	ReadCase{"ffffffffffffffff", kHex, UINT64_MAX, 0}));
// clang-format on

// An overflow gives 1 with the flag set, at whichever digit passes 64 bits.
// clang-format off
INSTANTIATE_TEST_SUITE_P(PastSixtyFourBits, Base2Decimal, ::testing::Values(
	ReadCase{"18446744073709551616", kDec, 1, 1},
	ReadCase{"18446744073709551620", kDec, 1, 1},
	ReadCase{"99999999999999999999", kDec, 1, 1},
	ReadCase{"184467440737095516150", kDec, 1, 1},
	ReadCase{"10000000000000000", kHex, 1, 1}));
// clang-format on

TEST(Base2DecimalBinary, SixtyFourDigitsFitAndSixtyFiveDoNot)
{
	const std::string ones(64, '1');
	// One flag serves both reads, so the fitting number has to come first: once raised, the flag
	// would stay 1 for the next read.
	int error = 0;

	EXPECT_EQ(base_2_decimal(ones.c_str(), kBin, &error), UINT64_MAX);
	EXPECT_EQ(error, 0);
	EXPECT_EQ(base_2_decimal(("1" + std::string(64, '0')).c_str(), kBin, &error),
	          1UL);
	EXPECT_EQ(error, 1);
}

TEST(Base2DecimalFlag, IsNeverCleared)
{
	// Starts raised, so a read that succeeds must give its value and still leave the earlier error
	// standing.
	int error = 1;

	EXPECT_EQ(base_2_decimal("42", kDec, &error), 42UL);
	EXPECT_EQ(error, 1);
}

struct WriteCase {
	uint64_t decimal;
	const char *base;
	// The room asked for besides the digits, 0 or 1 in these rows. With 1 the text opens with a
	// minus, whatever the value: 0 gives "-0" and 255 in base two gives "-11111111".
	int malloc_size;
	const char *text;
};

void PrintTo(const WriteCase &t, std::ostream *os)
{
	*os << t.decimal << " in " << quoted(t.base) << " size " << t.malloc_size;
}

class Decimal2Base : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Decimal2Base, WritesDigitsAfterOptionalMinus)
{
	const WriteCase &t = GetParam();
	Owned text(decimal_2_base(t.decimal, t.base, t.malloc_size));

	ASSERT_NE(text, nullptr);
	EXPECT_STREQ(text.get(), t.text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, Decimal2Base, ::testing::Values(
	WriteCase{0, kBin, 0, "0"},
	WriteCase{0, kBin, 1, "-0"},
	WriteCase{1, kBin, 0, "1"},
	WriteCase{2, kBin, 0, "10"},
	WriteCase{255, kHex, 0, "ff"},
	WriteCase{255, kBin, 1, "-11111111"},
	WriteCase{256, kHex, 0, "100"},
	WriteCase{35, "0123456789abcdefghijklmnopqrstuvwxyz", 0, "z"},
	WriteCase{UINT64_MAX, kHexUpper, 0, "FFFFFFFFFFFFFFFF"},
	WriteCase{UINT64_MAX, kDec, 1, "-18446744073709551615"}));
// clang-format on

// The 64 ones of the largest value are built here: a table entry can only
// point at a literal.
TEST(Decimal2BaseLong, LargestValueInBaseTwo)
{
	Owned text(decimal_2_base(UINT64_MAX, kBin, 0));

	// Must stop the test on null, because building a std::string from a null pointer is undefined.
	ASSERT_NE(text, nullptr);
	EXPECT_EQ(std::string(text.get()), std::string(64, '1'));
}

struct ConvertCase {
	const char *nbr;
	const char *from;
	const char *to;
	const char *text;
};

void PrintTo(const ConvertCase &t, std::ostream *os)
{
	*os << quoted(t.nbr) << " from " << quoted(t.from) << " to " << quoted(t.to);
}

// On success nbr is released by the routine: it is not freed here, so the
// leak check of the sanitizer build proves the release.
class ConvertbaseFree : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertbaseFree, RewritesNumberAndReleasesIt)
{
	const ConvertCase &t = GetParam();
	// The number must be a heap block of its own, since the routine frees it and a literal cannot
	// be freed. The sign survives even on zero, "-0" giving "-0", while "007" loses its leading
	// zeros and gives "111".
	Owned text(zal_convertbase_free(handed_over(t.nbr), t.from, t.to));

	ASSERT_NE(text, nullptr);
	EXPECT_STREQ(text.get(), t.text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Numbers, ConvertbaseFree, ::testing::Values(
	ConvertCase{"255", kDec, kHex, "ff"},
	ConvertCase{"255", kDec, kHexUpper, "FF"},
	ConvertCase{"0", kDec, kHex, "0"},
	ConvertCase{"-255", kDec, kBin, "-11111111"},
	ConvertCase{"-0", kDec, kBin, "-0"},
	ConvertCase{"007", kDec, kBin, "111"},
	ConvertCase{"ff", kHex, kDec, "255"},
	ConvertCase{"18446744073709551615", kDec, kHexUpper, "FFFFFFFFFFFFFFFF"},
	ConvertCase{"-18446744073709551615", kDec, kHex, "-ffffffffffffffff"}));
// clang-format on

// On refusal nbr stays the caller's: it is freed here, a double free if
// the routine had released it.
class ConvertbaseFreeRefused : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertbaseFreeRefused, GivesNoneAndKeepsNumber)
{
	const ConvertCase &t = GetParam();
	Owned nbr(handed_over(t.nbr));

	// Passed with get, not release, so nbr still owns the block. The 64-bit limit applies to the
	// digits without their sign, so "-18446744073709551616" is refused just like the positive
	// number.
	EXPECT_EQ(zal_convertbase_free(nbr.get(), t.from, t.to), nullptr);
	// Comparing the text also shows that a refused call left the characters as they were, a
	// leading minus included.
	EXPECT_STREQ(nbr.get(), t.nbr);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Numbers, ConvertbaseFreeRefused, ::testing::Values(
	ConvertCase{"", kDec, kHex, nullptr},
	ConvertCase{"-", kDec, kHex, nullptr},
	ConvertCase{"12a", kDec, kHex, nullptr},
	ConvertCase{" 5", kDec, kHex, nullptr},
	ConvertCase{"+5", kDec, kHex, nullptr},
	ConvertCase{"--5", kDec, kHex, nullptr},
	ConvertCase{"5-", kDec, kHex, nullptr},
	ConvertCase{"18446744073709551616", kDec, kHex, nullptr},
	ConvertCase{"-18446744073709551616", kDec, kHex, nullptr},
	ConvertCase{"100000000000000000000000", kDec, kHex, nullptr},
	ConvertCase{"5", "0123456789 ", kHex, nullptr},
	ConvertCase{"5", "01234567895", kHex, nullptr},
	ConvertCase{"5", kDec, "0123456789 ", nullptr},
	ConvertCase{"5", kDec, "0", nullptr},
	ConvertCase{"5", kDec, "01\xe9", nullptr},
	ConvertCase{"5", kDec, "01\x7f", nullptr}));
// clang-format on
