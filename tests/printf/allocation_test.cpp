#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "fake_sys.h"
#include "libzal.h"
#include "printf_cases.h"

using namespace std::string_literals;

namespace {

// A call and the bytes of each of its words, which together cover every
// allocation of the pipeline: words, types, stars, conversions and each
// step of the flag stage that makes a new text.
struct Calls {
	printf_test::Case whole;
	std::vector<std::string> words;
};

template <class... Args>
Calls calls(const char *format, std::vector<std::string> words, Args... args)
{
	std::string bytes;
	for (const std::string &word : words)
		bytes += word;
	return {printf_test::writes(format, bytes, args...), std::move(words)};
}

class AllocationFailure : public ::testing::TestWithParam<Calls> {};

void PrintTo(const Calls &c, std::ostream *os)
{
	*os << c.whole.label;
}

} // namespace

// Each allocation of the call is made to fail in turn. The call then
// returns -1, has written whole words only, those before the failing one,
// and leaks nothing (the sanitizer build's leak check sees to that).
TEST_P(AllocationFailure, FailsWithWholeWordsWritten)
{
	const Calls &c = GetParam();
	// What a call cut short may have written: the words before the one
	// that failed.
	std::vector<std::string> before = {""};
	for (size_t j = 0; j + 1 < c.words.size(); j++)
		before.push_back(before.back() + c.words[j]);

	for (int k = 0;; k++) {
		ASSERT_LT(k, 1000) << "the failing allocation is never reached";
		int result;
		bool fired;
		std::string bytes;
		{
			fake::CapturedWrites cap;
			fake::FailingMalloc guard(k);
			result = c.whole.call();
			fired = guard.fired();
			bytes = cap.bytes(1);
		}
		if (!fired) {
			EXPECT_GT(k, 0);
			EXPECT_EQ(result, c.whole.result);
			EXPECT_EQ(printf_test::escaped(bytes),
			          printf_test::escaped(c.whole.bytes));
			return;
		}
		EXPECT_EQ(result, -1) << "allocation " << k;
		EXPECT_NE(std::find(before.begin(), before.end(), bytes), before.end())
			<< "allocation " << k << " wrote \""
			<< printf_test::escaped(bytes) << '"';
	}
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Printf, AllocationFailure, ::testing::Values(
	calls(" %c %s\n", {" ", "H", " ", "Hi", "\n"}, 72, "Hi"),
	calls("%c %i ", {"H", " ", "72", " "}, 72, 72),
	calls("usage: ./client [server pid] [message]\n",
	      {"usage: ./client [server pid] [message]\n"}),
	calls("ab%%cd%5%", {"ab", "%", "cd", "    %"}),
	calls("%*.*d|", {"  -007", "|"}, 6, 3, -7),
	calls("%+05d", {"+0057"}, 57),
	calls("%#08x", {"0x0000ff"}, 255u),
	calls("% #-6x", {" 0xff "}, 255u),
	calls("% .3d", {" 007"}, 7),
	calls("%010p", {"0000000xff"}, printf_test::address(255)),
	calls("%-5c", {"\0    "s}, 0),
	calls("%lX%s", {std::string(printf_test::kLongHexDigits, 'F'), "(null)"}, ULONG_MAX,
	      printf_test::null_text)));
// clang-format on
