#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "fake_sys.h"
#include "libzal.h"
#include "server/append_character.h"

namespace {

// Owns whatever text the calls leave, so leak checking sees every block.
struct Text {
	char *text;
	~Text() { free(text); }
};

TEST(AppendCharacter, JoinsTheCharacterToTheEnd)
{
	Text t{zal_strdup("Hi")};
	t.text = append_character(t.text, '!');
	EXPECT_STREQ(t.text, "Hi!");
}

TEST(AppendCharacter, NulAddsNothing)
{
	Text t{zal_strdup("Hi")};
	t.text = append_character(t.text, '\0');
	EXPECT_STREQ(t.text, "Hi");
}

// A server whose first empty text could not be made starts keeping again.
TEST(AppendCharacter, NoTextYetGivesTheCharacterAlone)
{
	Text t{append_character(nullptr, 'a')};
	EXPECT_STREQ(t.text, "a");
}

// The first allocation is the one-character text, the second the join.
class FailedAllocation : public ::testing::TestWithParam<int> {};

TEST_P(FailedAllocation, KeepsTheTextAndLaterCharacters)
{
	Text t{zal_strdup("Hi")};
	char *before = t.text;
	bool fired;
	{
		fake::FailingMalloc guard(GetParam());
		t.text = append_character(t.text, '!');
		fired = guard.fired();
	}
	EXPECT_TRUE(fired);
	EXPECT_EQ(t.text, before);
	EXPECT_STREQ(t.text, "Hi");
	t.text = append_character(t.text, '?');
	EXPECT_STREQ(t.text, "Hi?");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(AppendCharacter, FailedAllocation,
                         ::testing::Values(0, 1));
// clang-format on

} // namespace
