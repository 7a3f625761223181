#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core_support.h"
#include "libzal.h"

using core_test::handed_over;
using core_test::Owned;
using core_test::quoted;

namespace {

// A text with a byte of each kind: low, 127, and above 127.
constexpr const char *kHighBytes = "a\x7f\xe9\x80\xff";

} // namespace

struct LengthCase {
	const char *str;
	size_t len;
};

void PrintTo(const LengthCase &t, std::ostream *os)
{
	*os << quoted(t.str);
}

class Strlen : public ::testing::TestWithParam<LengthCase> {};

TEST_P(Strlen, CountsBytesBeforeTerminator)
{
	EXPECT_EQ(zal_strlen(GetParam().str), GetParam().len);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, Strlen, ::testing::Values(
	LengthCase{"", 0},
	LengthCase{"a", 1},
	LengthCase{"hello, world", 12},
	LengthCase{kHighBytes, 5},
	LengthCase{"ab\0cd", 2}));
// clang-format on

class Strdup : public ::testing::TestWithParam<const char *> {};

TEST_P(Strdup, CopiesEveryByteAndTheTerminatorIntoANewBlock)
{
	const char *src = GetParam();
	Owned copy(zal_strdup(src));

	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy.get(), src);
	EXPECT_EQ(memcmp(copy.get(), src, strlen(src) + 1), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, Strdup,
	::testing::Values("", "a", "hello, world", kHighBytes));
// clang-format on

struct CompareCase {
	const char *s1;
	const char *s2;
	int diff;
};

void PrintTo(const CompareCase &t, std::ostream *os)
{
	*os << quoted(t.s1) << " vs " << quoted(t.s2);
}

class Strcmp : public ::testing::TestWithParam<CompareCase> {};

TEST_P(Strcmp, GivesUnsignedDifferenceWhereTextsFirstDiffer)
{
	const CompareCase &t = GetParam();
	EXPECT_EQ(zal_strcmp(t.s1, t.s2), t.diff);
}

// Byte 200 against 'a' is 103 only when bytes compare unsigned; signed
// they would give -153. Likewise 128 against 127 is 1, not -255.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, Strcmp, ::testing::Values(
	CompareCase{"", "", 0},
	CompareCase{"abc", "abc", 0},
	CompareCase{kHighBytes, kHighBytes, 0},
	CompareCase{"abd", "abc", 1},
	CompareCase{"abc", "abd", -1},
	CompareCase{"a", "", 97},
	CompareCase{"", "a", -97},
	CompareCase{"abc", "abcd", -'d'},
	CompareCase{"\xc8", "a", 103},
	CompareCase{"a", "\xc8", -103},
	CompareCase{"\x80", "\x7f", 1},
	CompareCase{"x\xff", "x\x01", 254}));
// clang-format on

// offset < 0 means the search gives none.
struct FindCase {
	const char *s;
	int c;
	ptrdiff_t offset;
};

void PrintTo(const FindCase &t, std::ostream *os)
{
	*os << quoted(t.s) << " for " << t.c;
}

class Strchr : public ::testing::TestWithParam<FindCase> {};

TEST_P(Strchr, FindsFirstPositionCountingTheTerminator)
{
	const FindCase &t = GetParam();
	const char *want = t.offset < 0 ? nullptr : t.s + t.offset;
	EXPECT_EQ(zal_strchr(t.s, t.c), want);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, Strchr, ::testing::Values(
	FindCase{"abc", 'a', 0},
	FindCase{"abcb", 'b', 1},
	FindCase{"abc", 'z', -1},
	FindCase{"abc", '\0', 3},
	FindCase{"", '\0', 0},
	FindCase{"", 'a', -1},
	// Byte 233 reads as -23: only that value finds it.
	FindCase{"a\xe9z", -23, 1},
	FindCase{"a\xe9z", 233, -1},
	FindCase{"a\xffz", -1, 1},
	FindCase{"a\x7fz", 127, 1}));
// clang-format on

// offset is into set; < 0 means none.
struct SetCase {
	const char *s;
	const char *set;
	ptrdiff_t offset;
};

void PrintTo(const SetCase &t, std::ostream *os)
{
	*os << quoted(t.s) << " in set " << quoted(t.set);
}

class Strchrset : public ::testing::TestWithParam<SetCase> {};

TEST_P(Strchrset, PointsIntoSetAtFirstOfItsCharactersFoundInS)
{
	const SetCase &t = GetParam();
	const char *want = t.offset < 0 ? nullptr : t.set + t.offset;
	EXPECT_EQ(zal_strchrset(t.s, t.set), want);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, Strchrset, ::testing::Values(
	// The order of set decides, not the order of s.
	SetCase{"ci", "dic", 1},
	SetCase{"+-", "00-7", 2},
	SetCase{"abc", "xyzc", 3},
	SetCase{"abc", "", -1},
	SetCase{"", "abc", -1},
	// Found only if the terminator of set were looked for in s.
	SetCase{"abc", "xyz", -1},
	SetCase{"a\xe9", "b\xe9", 1}));
// clang-format on

struct JoinCase {
	const char *s1;
	const char *s2;
	const char *joined;
};

void PrintTo(const JoinCase &t, std::ostream *os)
{
	*os << quoted(t.s1) << " + " << quoted(t.s2);
}

const auto kJoins = ::testing::Values(JoinCase{"ab", "c", "abc"}, JoinCase{"", "", ""},
                                      JoinCase{"", "xy", "xy"}, JoinCase{"xy", "", "xy"},
                                      JoinCase{"\xe9", "\xff\x80", "\xe9\xff\x80"});

class Strjoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(Strjoin, GivesS1FollowedByS2)
{
	const JoinCase &t = GetParam();
	Owned joined(zal_strjoin(t.s1, t.s2));

	ASSERT_NE(joined, nullptr);
	EXPECT_STREQ(joined.get(), t.joined);
}

INSTANTIATE_TEST_SUITE_P(Texts, Strjoin, kJoins);

TEST(StrjoinNone, EitherArgumentNoneGivesNone)
{
	EXPECT_EQ(zal_strjoin(nullptr, "a"), nullptr);
	EXPECT_EQ(zal_strjoin("a", nullptr), nullptr);
	EXPECT_EQ(zal_strjoin(nullptr, nullptr), nullptr);
}

// The arguments are never freed here: the sanitizer build's leak check
// fails the test unless the routine released them.
class Strjoinfree : public ::testing::TestWithParam<JoinCase> {};

TEST_P(Strjoinfree, JoinsAndReleasesBoth)
{
	const JoinCase &t = GetParam();
	Owned joined(zal_strjoinfree(handed_over(t.s1), handed_over(t.s2)));

	ASSERT_NE(joined, nullptr);
	EXPECT_STREQ(joined.get(), t.joined);
}

INSTANTIATE_TEST_SUITE_P(Texts, Strjoinfree, kJoins);

// Freeing the other argument here is a double free, caught by the
// sanitizer build, if the routine released it.
TEST(StrjoinfreeNone, GivesNoneAndReleasesNeither)
{
	Owned second(handed_over("b"));
	EXPECT_EQ(zal_strjoinfree(nullptr, second.get()), nullptr);

	Owned first(handed_over("a"));
	EXPECT_EQ(zal_strjoinfree(first.get(), nullptr), nullptr);

	EXPECT_EQ(zal_strjoinfree(nullptr, nullptr), nullptr);
}

class ConcatFree : public ::testing::TestWithParam<JoinCase> {};

TEST_P(ConcatFree, JoinsIntoNewTextAndReleasesBoth)
{
	const JoinCase &t = GetParam();
	Owned joined(zal_concat_free(handed_over(t.s1), handed_over(t.s2)));

	ASSERT_NE(joined, nullptr);
	EXPECT_STREQ(joined.get(), t.joined);
}

INSTANTIATE_TEST_SUITE_P(Texts, ConcatFree, kJoins);

// Decided for this library: it takes over both texts in every case, so a
// none argument still releases the other one (the leak check proves it).
TEST(ConcatFreeNone, GivesNoneAndReleasesTheOther)
{
	EXPECT_EQ(zal_concat_free(nullptr, handed_over("b")), nullptr);
	EXPECT_EQ(zal_concat_free(handed_over("a"), nullptr), nullptr);
	EXPECT_EQ(zal_concat_free(nullptr, nullptr), nullptr);
}
