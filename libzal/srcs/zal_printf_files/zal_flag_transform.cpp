#include <limits.h>
#include <stdint.h>
#include <stdlib.h>

#include "zal_internal.h"

// Widths and precisions are kept below INT_MAX, so that a text of that
// many bytes and its terminator stay countable by an int. The digits are
// read here before zal_atoi, which would wrap them, in 64 bits, where the
// digit that passes INT_MAX still fits: a field whose digits amount to
// INT_MAX or more, whatever its sign ('*' with INT_MIN included), makes
// the step fail and the call return -1.
static bool in_range(const char *field)
{
	int64_t value = 0;

	if (*field == '-')
		field++;
	for (; *field >= '0' && *field <= '9'; field++) {
		value = value * 10 + (*field - '0');
		if (value >= INT_MAX)
			return false;
	}
	return true;
}

// A step that fails releases the text it was handed, so every none
// below leaves nothing for the stage to release.
char *zal_flag_transform(char *s, char *print, const char *type, int *size)
{
	int zero_filled = 0;

	print = zal_precision(s, print, type);
	if (print != nullptr)
		print = zal_plus(s, print, type);
	if (print != nullptr)
		print = zal_sharp(s, print, type);
	// zal_concat_free releases the text also when the copy of "0x" is none,
	// as the prefixes of the sign and alternate-form steps rely on too.
	if (print != nullptr && zal_strchr(type, 'p') != nullptr)
		print = zal_concat_free(zal_strdup("0x"), print);
	if (print != nullptr)
		print = zal_width(s, print, size, type, &zero_filled);
	if (print == nullptr)
		return nullptr;
	print = zal_sharp_again(s, print, type);
	return zal_space(s, print, type, size, zero_filled);
}

// A '-' does not count as a digit, so a precision pads the magnitude.
char *zal_detail::precision_int(char *print, int precision)
{
	size_t negative = print[0] == '-' ? 1 : 0;
	size_t digits = zal_strlen(print) - negative;

	if (precision <= 0 || digits >= static_cast<size_t>(precision))
		return print;
	size_t len = static_cast<size_t>(precision) + negative;
	char *padded = static_cast<char *>(malloc(len + 1));
	if (padded == nullptr) {
		free(print);
		return nullptr;
	}
	if (negative)
		padded[0] = '-';
	zal_memset(padded + negative, '0', len - negative - digits);
	zal_memmove(padded + len - digits, print + negative, digits);
	padded[len] = '\0';
	free(print);
	return padded;
}

// Any precision cancels the zero flag, whatever the letter: its '0' flags
// become '/', which the width step skips as a flag and reads as no fill.
char *zal_precision(char *s, char *print, const char *type)
{
	char *dot = zal_strchr(s, '.');

	if (dot == nullptr)
		return print;
	if (!in_range(dot + 1)) {
		free(print);
		return nullptr;
	}
	int precision = zal_atoi(dot + 1);
	for (size_t i = 1; s[i] != '\0' && zal_strchr("#- +'0", s[i]) != nullptr; i++)
		if (s[i] == '0')
			s[i] = '/';
	if (precision == 0 && zal_strcmp(print, "0") == 0) {
		print[0] = '\0';
		return print;
	}
	if (zal_strchr(type, 's') != nullptr) {
		if (precision < 0)
			print[0] = '\0';
		else if (zal_strlen(print) > static_cast<size_t>(precision))
			print[precision] = '\0';
		return print;
	}
	if (zal_strchrset(type, "diouxX") != nullptr)
		return zal_detail::precision_int(print, precision);
	return print;
}

// s holds only the flags here. len counts the NUL of a 'c' conversion
// (zero), which stays the 0 byte it already is in the zeroed block.
char *zal_detail::width_flags(char *print, const char *s, int width, int zero)
{
	size_t len = zal_strlen(print) + static_cast<size_t>(zero);
	size_t fill = static_cast<size_t>(width) - len;
	char *block = zal_strnew(static_cast<size_t>(width));

	if (block == nullptr) {
		free(print);
		return nullptr;
	}
	if (zal_strchr(s, '-') != nullptr) {
		zal_memmove(block, print, len);
		zal_memset(block + len, ' ', fill);
	} else if (zal_strchr(s, '0') == nullptr) {
		zal_memset(block, ' ', fill);
		zal_memmove(block + fill, print, len - zero);
	} else {
		zal_memset(block, '0', fill);
		zal_memmove(block + fill, print, len - zero);
		char *sign = zal_strchrset("+-", block);
		if (sign != nullptr) {
			block[0] = *sign;
			*sign = '0';
		}
	}
	free(print);
	return block;
}

// The spec is cut at the width for width_flags, so that a '0' inside the
// width or the '-' of a negative precision is not taken for a flag, and
// put back after. A text too long for its size and terminator to be an
// int fails, like a width out of range.
char *zal_width(char *s, char *print, int *size, const char *type, int *zero_filled)
{
	int zero = print[0] == '\0' && zal_strchr(type, 'c') != nullptr;
	size_t len = zal_strlen(print) + static_cast<size_t>(zero);
	size_t i = 0;

	while (s[i] != '\0' && zal_strchr("%#- +'0/", s[i]) != nullptr)
		i++;
	if (len >= INT_MAX || (s[i] != '\0' && s[i] != '.' && !in_range(s + i))) {
		free(print);
		return nullptr;
	}
	*size = static_cast<int>(len);
	if (s[i] == '\0' || s[i] == '.')
		return print;
	int width = zal_atoi(s + i);
	if (width <= *size)
		return print;
	char digit = s[i];
	s[i] = '\0';
	*zero_filled = zal_strchr(s, '0') != nullptr && zal_strchr(s, '-') == nullptr;
	print = zal_detail::width_flags(print, s, width, zero);
	s[i] = digit;
	if (print != nullptr)
		*size = width;
	return print;
}
