#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core_support.h"
#include "libzal.h"
#include "zal_internal.h"

using core_test::handed_over;
using core_test::Owned;
using zal_detail::decimal_2_base;

namespace {

struct Outcome {
	char *text;
	bool fired;
};

// Runs call with its allocation number `which` failing. The guard lives
// only around the call, so gtest's own allocations keep their count.
template <class Call> Outcome with_failing_malloc(int which, const Call &call)
{
	fake::FailingMalloc guard(which);
	char *text = call();
	return {text, guard.fired()};
}

} // namespace

// A routine that only allocates: whichever of its allocations fails, it
// gives none, and with none failing it gives a text.
struct AllocCase {
	const char *name;
	std::function<char *()> call;
};

void PrintTo(const AllocCase &t, std::ostream *os)
{
	*os << t.name;
}

class EachAllocationFails : public ::testing::TestWithParam<AllocCase> {};

TEST_P(EachAllocationFails, GivesNone)
{
	const AllocCase &t = GetParam();
	int which = 0;

	for (;; which++) {
		Outcome out = with_failing_malloc(which, t.call);
		Owned text(out.text);
		if (!out.fired) {
			EXPECT_NE(text, nullptr) << "with every allocation granted";
			break;
		}
		EXPECT_EQ(text, nullptr) << "with allocation " << which << " failing";
	}
	EXPECT_GT(which, 0) << "never allocated";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Routines, EachAllocationFails, ::testing::Values(
	AllocCase{"Memalloc", [] { return static_cast<char *>(zal_memalloc(3)); }},
	AllocCase{"Strnew", [] { return zal_strnew(0); }},
	AllocCase{"Strdup", [] { return zal_strdup("abc"); }},
	AllocCase{"Strjoin", [] { return zal_strjoin("ab", "c"); }},
	AllocCase{"Itoa", [] { return zal_itoa(-57); }},
	AllocCase{"Utoa", [] { return zal_utoa(0); }},
	AllocCase{"Decimal2Base", [] { return decimal_2_base(255, "01", 1); }}),
	[](const auto &info) { return std::string(info.param.name); });
// clang-format on

// Neither argument is released on failure: both are freed here, which the
// sanitizer build reports as a double free if the routine had done so.
TEST(StrjoinfreeFails, GivesNoneAndReleasesNeither)
{
	Owned s1(handed_over("ab"));
	Owned s2(handed_over("c"));

	Outcome out = with_failing_malloc(
		0, [&] { return zal_strjoinfree(s1.get(), s2.get()); });
	EXPECT_TRUE(out.fired);
	EXPECT_EQ(out.text, nullptr);
	EXPECT_STREQ(s1.get(), "ab");
	EXPECT_STREQ(s2.get(), "c");
}

// Once nbr is accepted it is released, even when the result cannot be
// allocated: it is not freed here, and the leak check proves the release.
TEST(ConvertbaseFreeFails, GivesNoneAndHasReleasedNumber)
{
	char *nbr = handed_over("-255");

	Outcome out = with_failing_malloc(0, [&] {
		return zal_convertbase_free(nbr, "0123456789", "0123456789abcdef");
	});
	EXPECT_TRUE(out.fired);
	EXPECT_EQ(out.text, nullptr);
}

// A refused number is never allocated for: nothing fails, and nbr stays
// the caller's.
TEST(ConvertbaseFreeFails, RefusedNumberAllocatesNothing)
{
	Owned nbr(handed_over("12a"));

	Outcome out = with_failing_malloc(
		0, [&] { return zal_convertbase_free(nbr.get(), "0123456789", "01"); });
	EXPECT_FALSE(out.fired);
	EXPECT_EQ(out.text, nullptr);
}

// Decided for this library: its callers never use the texts again, so it
// releases both (the leak check proves it) and gives none.
TEST(ConcatFreeFails, GivesNoneAndReleasesBoth)
{
	char *s1 = handed_over("ab");
	char *s2 = handed_over("c");

	Outcome out = with_failing_malloc(0, [&] { return zal_concat_free(s1, s2); });
	EXPECT_TRUE(out.fired);
	EXPECT_EQ(out.text, nullptr);
}
