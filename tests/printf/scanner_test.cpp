#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "libzal.h"
#include "zal_internal.h"

using zal_detail::next_word;
using zal_detail::specifier;

namespace {

struct Cut {
	const char *format;
	std::vector<std::string> words;
};

std::vector<std::string> words_of(const char *format)
{
	std::vector<std::string> words;
	const char *position = format;
	while (char *word = next_word(&position)) {
		words.emplace_back(word);
		free(word);
	}
	EXPECT_EQ(*position, '\0') << "the scan stopped before the end";
	return words;
}

} // namespace

// Words follow each other without gap or overlap: a conversion word ends
// where the next character can no longer continue the piece in hand.
TEST(Scanner, CutsFormatsIntoWords)
{
	const std::vector<Cut> cuts = {
		{"", {}},
		{"abc", {"abc"}},
		{"ab%-5d%%x", {"ab", "%-5d", "%%", "x"}},
		{"%y", {"%", "y"}},
		{"%5y", {"%5", "y"}},
		{"100%", {"100", "%"}},
		{"%%%", {"%%", "%"}},
		{"%.5.3d", {"%.5", ".3d"}},
		{"%**d", {"%*", "*d"}},
		{"%5*d", {"%5", "*d"}},
		{"%*0d", {"%*0d"}},
		{"%5-d", {"%5", "-d"}},
		{"%l5d", {"%l", "5d"}},
		{"%lld", {"%lld"}},
		{"%-*.*hhx", {"%-*.*hhx"}},
		{"%#0- +'12.34lhld%", {"%#0- +'12.34lhld", "%"}},
		{"%-", {"%-"}},
		{"%.", {"%."}},
		{"%ff", {"%f", "f"}},
	};
	for (const Cut &cut : cuts)
		EXPECT_EQ(words_of(cut.format), cut.words) << "format: " << cut.format;
}

// The word keeps its flags, width and precision; the type is everything
// after, and literal words give none.
TEST(Scanner, SplitsConversionWords)
{
	struct Split {
		const char *word;
		const char *kept;
		const char *type;
	};
	const std::vector<Split> splits = {
		{"%-08.3ld", "%-08.3", "ld"}, {"%*.*d", "%*.*", "d"},
		{"%hhx", "%", "hhx"},         {"%5%", "%5", "%"},
		{"%-%", "%-", "%"},           {"%5", "%5", ""},
		{"%'d", "%'", "d"},           {"%%", "%", nullptr},
		{"%", "%", nullptr},          {"abc", "abc", nullptr},
	};
	for (const Split &split : splits) {
		std::string word = split.word;
		char *type = specifier(word.data());
		EXPECT_STREQ(word.c_str(), split.kept) << "word: " << split.word;
		EXPECT_STREQ(type, split.type) << "word: " << split.word;
		free(type);
	}
}
