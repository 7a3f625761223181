/*
 * Runs a table of format strings through the library and compares the bytes sent to descriptor 1
 * and the returned number with the values in each row. Every row is a Case built by writes or
 * fails from a format, the expected bytes and the arguments; the suites below group the rows by
 * topic and all share one test body. That body makes the call while a CapturedWrites object is
 * alive, copies out what it recorded, and judges the copies afterwards. The rows pin this
 * library's own choices, so they cannot be regenerated from the C library: "%hd" with 70000
 * expects 70000, not a value narrowed to short.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "fake_sys.h"
#include "libzal.h"
#include "printf_cases.h"

using namespace std::string_literals;
using printf_test::address;
using printf_test::Case;
using printf_test::fails;
using printf_test::kLongHexDigits;
using printf_test::null_pointer;
using printf_test::null_text;
using printf_test::writes;

// Every byte reaches descriptor 1 through a write of its own, NUL bytes
// included, and the result is the byte count or -1.
class Printf : public ::testing::TestWithParam<Case> {};

// Runs once for each row of each suite, with nothing carried over between rows. GoogleTest ends
// the test's name with the row's index in its suite, so a row inserted in the middle renumbers
// those after it. Expected bytes that contain a NUL need the s suffix, as in "a\0b"s, or the
// string would stop at "a". Digits that follow a star continue the star's number: "%*5d" with 1
// and 7 expects a width of 15, and "%*.*3d" with 6, 2 and 7 a precision of 23.
TEST_P(Printf, WritesExactBytesOneAtATime)
{
	const Case &c = GetParam();
	// These four outlive the block below, so the capture object is already destroyed when the
	// first expectation runs. GoogleTest reports failures on standard output, the same descriptor
	// the call under test writes to, so the checks stay outside the block.
	std::string bytes;
	size_t calls = 0;
	bool one_each = false;
	int result;
	{
		fake::CapturedWrites cap;
		// The call has to stand between the construction of cap and the reads that follow: bytes
		// written earlier would not be captured, and reads made earlier would find nothing.
		result = c.call();
		bytes = cap.bytes(1);
		// Unlike the lines around it, this takes no descriptor. The total is compared with the
		// bytes on descriptor 1 further down, which is how a stray write elsewhere shows up.
		calls = cap.calls().size();
		one_each = cap.one_byte_each(1);
	}
	// Both sides go through the same escaping, since the tables hold NUL and bytes above 127 that
	// a plain failure message would show badly. All four checks are EXPECT rather than ASSERT, so
	// one run of a bad row tells whether the bytes, the result or the way of writing is wrong.
	EXPECT_EQ(printf_test::escaped(bytes), printf_test::escaped(c.bytes));
	// The result counts bytes, not characters: "%4s" with the two bytes \xc3\xa9 expects two
	// spaces and those two bytes, so 4. A failing row expects -1 even when text came out first, as
	// "ab%5y" does after "ab". The check also catches numbers that wrap: 4294967353 is 57 more
	// than 2 to the power 32, so a width cut to 32 bits would pad to 57 and report success where
	// the row wants -1 and no output.
	EXPECT_EQ(result, c.result);
	// For "abc" three calls are expected. A fourth on descriptor 2 would leave bytes at 3 and
	// raise calls to 4. Equal counts alone prove little: a write of two bytes to descriptor 1 plus
	// one to descriptor 2 also gives 2 and 2, and only the next check tells that apart.
	EXPECT_EQ(calls, bytes.size()) << "a write went to another descriptor";
	// This must hold for rows with no output too, such as the empty format: zero calls, zero
	// bytes, and still true.
	EXPECT_TRUE(one_each);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Literals, Printf, ::testing::Values(
	writes("", ""),
	writes("abc", "abc"),
	writes("h\xc3\xa9llo\t\x7f\n", "h\xc3\xa9llo\t\x7f\n"),
	writes("%", "%"),
	writes("abc%", "abc%"),
	writes("100%", "100%"),
	writes("%%", "%"),
	writes("a%%b", "a%b"),
	writes("%-%", "%"),
	writes("%5%", "    %"),
	writes("%-5%", "%    "),
	writes("%y", "%y"),
	// A '%' written as a literal takes no argument: the 5 goes to %d.
	writes("%o%d", "%o5", 5),
	writes("%%%d", "%7", 7),
	writes("%5%%d", "    %7", 7),
	writes("%'d", "1234", 1234),
	writes("%'''d", "1234", 1234)));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Programs, Printf, ::testing::Values(
	writes(" %c %s\n", " H Hi\n", 72, "Hi"),
	writes(" %c %s\n", " a \n", 'a', ""),
	// The server passes a char: a byte above 127 arrives as a negative int.
	writes(" %c %s\n", " \xe9 A\xe9\n", static_cast<char>(-23), "A\xe9"),
	writes("%c %i ", "H 72 ", 72, 72),
	writes("%c %i ", "\0 0 "s, 0, 0),
	writes("usage: ./client [server pid] [message]\n",
	       "usage: ./client [server pid] [message]\n")));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Letters, Printf, ::testing::Values(
	writes("%c", "A", 65),
	writes("%c", "A", 321),
	writes("%c", "\0"s, 0),
	writes("a%cb", "a\0b"s, 0),
	writes("%lc", "B", 66L),
	writes("%hc", "A", 65),
	writes("%s", "hello", "hello"),
	writes("%s", "", ""),
	writes("%s", "a\xff\x01", "a\xff\x01"),
	writes("%s", "(null)", null_text),
	writes("%ls", "hello", "hello"),
	writes("%hs", "hello", "hello"),
	writes("%d", "0", 0),
	writes("%d%d", "12", 1, 2),
	writes("%d", "-57", -57),
	writes("%i", "-2147483648", INT_MIN),
	writes("%d", "2147483647", INT_MAX),
	writes("%ld", "-5", -5L),
	writes("%ld", std::to_string(LONG_MIN), LONG_MIN),
	writes("%li", std::to_string(LONG_MAX), LONG_MAX),
	writes("%lld", "5", 5L),
	writes("%hd", "70000", 70000),
	writes("%hhd", "300", 300),
	writes("%u", "4294967295", -1),
	writes("%hu", "4294967295", -1),
	writes("%u", "0", 0u),
	writes("%lu", std::to_string(ULONG_MAX), ULONG_MAX),
	writes("%x", "ff", 255u),
	writes("%X", "FF", 255u),
	writes("%x", "ffffffff", -1),
	writes("%x", "0", 0u),
	writes("%lx", std::string(kLongHexDigits, 'f'), -1L),
	// The letters in the top 32 bits of an unsigned long, whatever its width.
	writes("%lX", "ABCDEF01" + std::string(kLongHexDigits - 8, '0'),
	       0xABCDEF01UL << (kLongHexDigits - 8) * 4),
	writes("%hhx", "12c", 300u),
	writes("%p", "0x0", null_pointer),
	writes("%p", "0xff", address(255)),
	writes("%p", "0x7" + std::string(kLongHexDigits - 1, 'f'), address(LONG_MAX)),
	writes("%lp", "0xff", address(255)),
	writes("%hp", "0xff", address(255)),
	writes("%d|%s|%c|%x|%lu|%p", "1|two|3|4|5|0x6", 1, "two", '3', 4u, 5UL, address(6))));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Stars, Printf, ::testing::Values(
	writes("%*d", "   57", 5, 57),
	writes("%*d", "57   ", -5, 57),
	writes("%*.*d", "   007", 6, 3, 7),
	writes("%*5d", "              7", 1, 7),
	writes("%*.*3d", "00000000000000000000007", 6, 2, 7),
	writes("%.*s", "", -1, "abc"),
	writes("%.*s", "ab", 2, "abc"),
	writes("%*c", "  A", 3, 'A'),
	writes("%0*d", "00057", 5, 57),
	// A star of 0 leaves '%0': the zero flag and no width.
	writes("%*d", "57", 0, 57),
	writes("%*d%d", "  12", 3, 1, 2),
	fails("%*y", "", 3)));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Precision, Printf, ::testing::Values(
	writes("%.0d", "", 0),
	writes("%5.0d", "     ", 0),
	writes("%.d", "", 0),
	writes("%.d", "5", 5),
	writes("%.3d", "007", 7),
	writes("%.5d", "-00057", -57),
	writes("%.3d", "-1234", -1234),
	writes("%.4x", "00ff", 255u),
	writes("%.3u", "000", 0u),
	writes("%.0x", "", 0u),
	writes("%.0u", "", 0u),
	writes("%.0p", "0x", null_pointer),
	writes("%.0s", "", "0"),
	writes("%.0c", "\0"s, '0'),
	writes("%.2s", "he", "hello"),
	writes("%5.1s", "    x", "xyz"),
	writes("%.3s", "(nu", null_text),
	writes("%.10s", "abc", "abc"),
	writes("%.3c", "A", 'A'),
	writes("%.5p", "0xff", address(255)),
	writes("%.3%", "%"),
	writes("%08.3d", "    -057", -57),
	writes("%05.*d", "   57", -1, 57),
	writes("%5.*d", "   57", -1, 57),
	writes("%010.5d", "     00042", 42)));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Width, Printf, ::testing::Values(
	writes("%5d", "   57", 57),
	writes("%-5d", "57   ", 57),
	writes("%05d", "00057", 57),
	writes("%05d", "-0057", -57),
	writes("%0-8d", "57      ", 57),
	writes("%-05d", "57   ", 57),
	writes("%2d", "123", 123),
	writes("%0d", "57", 57),
	writes("%00d", "57", 57),
	writes("%10d", "         5", 5),
	writes("%010d", "-000000005", -5),
	writes("%05u", "00057", 57u),
	writes("%-4x", "ff  ", 255u),
	writes("%3s", "   ", ""),
	writes("%4s", "  \xc3\xa9", "\xc3\xa9"),
	writes("%1c", "\0"s, 0),
	writes("%5c", "    \0"s, 0),
	writes("%-5c", "\0    "s, 0),
	writes("%05c", "0000\0"s, 0),
	writes("%05%", "0000%"),
	writes("%05s", "000ab", "ab"),
	writes("%08s", "00(null)", null_text),
	writes("%05c", "-0000", '-'),
	writes("%06s", "-00a0b", "a-b"),
	writes("%05s", "+000a", "+a"),
	writes("%010p", "0000000xff", address(255)),
	writes("%10p", "      0xff", address(255)),
	writes("%-6p", "0xff  ", address(255))));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Plus, Printf, ::testing::Values(
	writes("%+d", "+57", 57),
	writes("%+d", "-57", -57),
	writes("%+d", "+0", 0),
	writes("%+i", "+57", 57),
	writes("%+hd", "+57", 57),
	writes("%+ld", "+57", 57L),
	writes("%++d", "+57", 57),
	writes("%+u", "57", 57u),
	writes("%+x", "ff", 255u),
	writes("%+c", "A", 'A'),
	writes("%+s", "ab", "ab"),
	writes("%+.3d", "+007", 7),
	writes("%+.0d", "+", 0),
	writes("%+05d", "+0057", 57),
	writes("%+5d", "  +57", 57),
	writes("%-+5d", "+57  ", 57),
	writes("% +d", "+57", 57),
	writes("%+ d", "+57", 57),
	writes("%+ 05d", "+0057", 57)));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sharp, Printf, ::testing::Values(
	writes("%#x", "0xff", 255u),
	writes("%#X", "0XFF", 255u),
	writes("%#x", "0x0", 0u),
	writes("%#.0x", "0x", 0u),
	writes("%#hhx", "0x12c", 300u),
	writes("%#d", "0X57", 57),
	writes("%#u", "0X57", 57u),
	writes("%#s", "0Xab", "ab"),
	writes("%#s", "0X", ""),
	writes("%#c", "0XA", 'A'),
	writes("%#c", "0X", 0),
	writes("%#%", "0X%"),
	writes("%#.0d", "0X", 0),
	writes("%+#d", "0X+57", 57),
	writes("%#p", "0x0Xff", address(255)),
	writes("%#05c", "000XA", 'A'),
	writes("%#.4x", "0x00ff", 255u),
	writes("%#08x", "0x0000ff", 255u),
	writes("%#08X", "0X0000FF", 255u),
	writes("%#06x", "0x0000", 0u),
	writes("%#010x", "0x00000000", 0u),
	writes("%#6x", "   0x0", 0u),
	writes("%#08d", "00000X57", 57),
	writes("%#8x", "    0xff", 255u),
	writes("%#-8x", "0xff    ", 255u),
	writes("%#08.4x", "  0x00ff", 255u)));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Space, Printf, ::testing::Values(
	writes("% d", " 57", 57),
	writes("% d", " 0", 0),
	writes("% d", "-5", -5),
	writes("% 05d", " 0057", 57),
	writes("% 05d", "-0057", -57),
	writes("% 05d", " 0000", 0),
	writes("%- 5d", " 57  ", 57),
	writes("% -6d", " 57   ", 57),
	writes("% -5d", " 0   ", 0),
	writes("% 5d", "   57", 57),
	writes("% 5d", "    0", 0),
	writes("% 2d", " 57", 57),
	writes("% 01d", " 0", 0),
	writes("% .0d", " ", 0),
	writes("% -.0d", " ", 0),
	writes("%- 3.0d", "   ", 0),
	writes("% .3d", " 007", 7),
	writes("% u", " 57", 57u),
	writes("% 06u", " 00057", 57u),
	writes("% x", " ff", 255u),
	writes("% X", " FF", 255u),
	writes("% 05x", " 0000", 0u),
	writes("% -4x", " ff ", 255u),
	writes("% #x", " 0xff", 255u),
	writes("% #-6x", " 0xff ", 255u),
	writes("% c", "A", 'A'),
	writes("% s", "ab", "ab"),
	writes("% p", "0xff", address(255)),
	writes("% %", "%"),
	writes("% #08d", " 0000X57", 57),
	// Our choice where the prefix's '0' stands first: the space goes in
	// front and the prefix stays whole.
	writes("% #08x", " 0x0000ff", 255u),
	writes("% #08X", " 0X0000FF", 255u)));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Failures, Printf, ::testing::Values(
	fails("%5y", ""),
	fails("ab%5y", "ab"),
	fails("%-y", ""),
	fails("% y", ""),
	fails("%.3", ""),
	fails("%h", ""),
	fails("%ly", ""),
	fails("%lh", ""),
	fails("%5-d", ""),
	fails("%l5d", ""),
	fails("%5", ""),
	fails("ab%-", "ab"),
	fails("%f", "", 1.5),
	fails("%e", "", 1),
	fails("%g", "", 1),
	fails("%n", "", 1),
	fails("%lf", "", 1),
	fails("a%dz%f", "a1z", 1, 2),
	// Nothing after the failing word is written, not even plain text.
	fails("%d%fX%d", "1", 1, 2, 3)));
// clang-format on

// Widths and precisions whose digits amount to INT_MAX or more fail the
// call, whatever their sign and also from a star; a value that fits,
// however many digits it is written with, works.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Ranges, Printf, ::testing::Values(
	fails("%2147483648d", "", 1),
	fails("%2147483647d", "", 1),
	fails("%99999999999999999999d", "", 1),
	fails("%4294967353d", "", 1),
	fails("%.2147483648d", "", 1),
	fails("%.2147483647x", "", 1u),
	fails("%.4294967299s", "", "abc"),
	fails("%*d", "", INT_MIN, 1),
	fails("%*d", "", INT_MAX, 1),
	fails("%.*d", "", INT_MIN, 1),
	fails("%.*s", "", INT_MAX, "abc"),
	fails("ab%*s", "ab", INT_MIN, "x"),
	fails("%.*s", "", -INT_MAX, "abc"),
	writes("%.*s", "", 1 - INT_MAX, "abc"),
	writes("%.2147483646s", "abc", "abc"),
	writes("%2s", "abc", "abc"),
	writes("%00000000000000000000005d", "00005", 5),
	writes("%.00000000000000000003d", "007", 7)));
// clang-format on
