#include <limits.h>
#include <stdint.h>
#include <stdlib.h>

#include "zal_internal.h"

// %p hands conv_u its pointer as an unsigned long, which holds every
// address on Linux, 32-bit and 64-bit targets alike.
static_assert(UINTPTR_MAX <= ULONG_MAX, "an address must fit an unsigned long");

// 'c' keeps the low byte; a NUL character leaves the empty text, which the
// width step counts as one byte to write.
char *zal_detail::conv_i(char c, long i)
{
	if (c != 'c')
		return zal_itoa(i);
	char *text = zal_strnew(1);
	if (text != nullptr)
		text[0] = static_cast<char>(i);
	return text;
}

// The decimal text of zal_utoa is always a valid number that fits, so a
// none from zal_convertbase_free means its allocation failed, and it has
// released the digits already.
char *zal_detail::conv_u(char c, unsigned long i)
{
	char *digits = zal_utoa(i);
	if (c == 'u' || digits == nullptr)
		return digits;
	if (c == 'X')
		return zal_convertbase_free(digits, "0123456789", "0123456789ABCDEF");
	return zal_convertbase_free(digits, "0123456789", "0123456789abcdef");
}

char *zal_detail::conv_s(const char *text)
{
	return zal_strdup(text != nullptr ? text : "(null)");
}

// Stars take their ints before the value is taken; a type with neither a
// conversion letter we print nor '%' fails ("efgn", length letters alone,
// or nothing). Each argument is taken with the type its caller passes: an
// 'l' makes d, i and c take a long and u, x and X an unsigned long,
// whatever their width, and s and p take the pointers they are.
char *zal_convert(va_list *ap, const char *type, char **s)
{
	const char *letter;
	bool is_long = zal_strchr(type, 'l') != nullptr;

	while (zal_strchr(*s, '*') != nullptr)
		if (!zal_expand_star(va_arg(*ap, int), s))
			return nullptr;
	if ((letter = zal_strchrset(type, "dic")) != nullptr) {
		if (is_long)
			return zal_detail::conv_i(*letter, va_arg(*ap, long));
		return zal_detail::conv_i(*letter, va_arg(*ap, int));
	}
	if (zal_strchr(type, 's') != nullptr)
		return zal_detail::conv_s(va_arg(*ap, const char *));
	if (zal_strchr(type, 'p') != nullptr)
		return zal_detail::conv_u(
			'p', reinterpret_cast<uintptr_t>(va_arg(*ap, void *)));
	if ((letter = zal_strchrset(type, "uxX")) != nullptr) {
		if (is_long)
			return zal_detail::conv_u(*letter, va_arg(*ap, unsigned long));
		return zal_detail::conv_u(*letter, va_arg(*ap, unsigned int));
	}
	if (zal_strchr(type, '%') != nullptr)
		return zal_strdup("%");
	return nullptr;
}
