// A C++ program of its own that takes the names of libzal's internal
// steps: specifier, decimal_2_base and conv_u with the types those steps
// have inside the library (they once became the library's own symbols
// here and failed to link), the others with other types, overloads and a
// class among them. It must compile and link against the installed
// headers, and zal_printf must still call the library's own steps.
#include <cstdlib>
#include <string>

#include <libzal.h>

char *specifier(char *s)
{
	return s + 1;
}

char *decimal_2_base(unsigned long decimal, const char *base, int malloc_size)
{
	static char digit[] = "d";

	(void)decimal;
	(void)base;
	(void)malloc_size;
	return digit;
}

char *conv_u(char c, unsigned long i)
{
	static char letter[] = "u";

	(void)c;
	(void)i;
	return letter;
}

std::string next_word(const std::string &text)
{
	return text.substr(0, text.find(' '));
}

int conv_i(int value)
{
	return value * 3;
}

long conv_i(long value)
{
	return value * 4;
}

struct word_length {
	int letters;
};

int width_precision = 7;
const char *convert_with_flags = "flags";

template <typename T> T precision_int(T value)
{
	return value + 1;
}

int is_base_valid(const std::string &base)
{
	return static_cast<int>(base.size());
}

int main()
{
	if (zal_printf("libzal %d.%d.%d\n", ZAL_VERSION_MAJOR, ZAL_VERSION_MINOR,
	               ZAL_VERSION_PATCH)
	    < 0)
		return 1;
	if (zal_printf("%d|%s|%5.3d|%-4x|%#X|%+i|%c|%%\n", 42, "ok", -7, 255, 255u, 5,
	               'z')
	    != 29)
		return 1;
	char word[] = "%d";
	word_length length{4};
	int written = zal_printf("%s|%s|%s|%s|%d|%ld|%d|%d|%s|%d|%d\n", specifier(word),
	                         decimal_2_base(0, "01", 0), conv_u('x', 0),
	                         next_word("own words").c_str(), conv_i(2), conv_i(2L),
	                         length.letters, width_precision, convert_with_flags,
	                         precision_int(41), is_base_valid("01"));
	return written < 0 ? 1 : 0;
}
