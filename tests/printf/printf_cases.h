#ifndef PRINTF_CASES_H
#define PRINTF_CASES_H

// One call of zal_printf with its arguments, and what it must write and
// give back. The arguments are captured with their own types, so a row
// passes an int, a long or a pointer exactly as a caller would.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "libzal.h"

namespace printf_test {

struct Case {
	std::string label;
	std::function<int()> call;
	std::string bytes;
	int result;
};

// The text with its control and high bytes escaped, for test names and
// failure messages.
inline std::string escaped(const std::string &text)
{
	std::string out;
	for (unsigned char c : text) {
		if (c >= 32 && c < 127 && c != '\\') {
			out += static_cast<char>(c);
			continue;
		}
		char code[8];
		snprintf(code, sizeof code, "\\x%02x", c);
		out += code;
	}
	return out;
}

inline std::string shown(const char *text)
{
	return text == nullptr ? "null" : '"' + escaped(text) + '"';
}
inline std::string shown(void *pointer)
{
	return "(void *)" + std::to_string(reinterpret_cast<uintptr_t>(pointer));
}
inline std::string shown(char c)
{
	return "(char)" + std::to_string(c);
}
template <class Number> std::string shown(Number n)
{
	return std::to_string(n);
}

// The format and its arguments, so that rows that differ only in their
// arguments get names of their own.
template <class... Args> std::string label(const char *format, Args... args)
{
	std::string text = shown(format);
	((text += ' ' + shown(args)), ...);
	return text;
}

// The rows hold their formats as data, many of them formats that printf
// refuses, so the compiler's printf check cannot read them here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <class... Args> std::function<int()> call_of(const char *format, Args... args)
{
	return [=] { return zal_printf(format, args...); };
}
#pragma GCC diagnostic pop

// A call that writes bytes and returns their count.
template <class... Args> Case writes(const char *format, std::string bytes, Args... args)
{
	int result = static_cast<int>(bytes.size());
	return {label(format, args...), call_of(format, args...), std::move(bytes),
	        result};
}

// A call that fails: it writes only the words before the failing one.
template <class... Args> Case fails(const char *format, std::string before, Args... args)
{
	return {label(format, args...), call_of(format, args...), std::move(before), -1};
}

inline void PrintTo(const Case &c, std::ostream *os)
{
	*os << c.label;
}

// The hexadecimal digits of an unsigned long, or of a pointer, which has
// its width on Linux: the texts of the l conversions and %p at their
// limits depend on the target.
constexpr size_t kLongHexDigits = 2 * sizeof(unsigned long);

// Arguments typed as a caller passes them to %s and %p.
constexpr const char *null_text = nullptr;
constexpr void *null_pointer = nullptr;
inline void *address(unsigned long value)
{
	return reinterpret_cast<void *>(value);
}

} // namespace printf_test

#endif
