#include <stdlib.h>

#include "libzal.h"

// zal_concat_free takes over both texts, also when the copy of the literal
// is none or the join cannot be made, so a failed prefix leaves nothing
// for the stage to release.
static char *prefixed(const char *literal, char *print)
{
	return zal_concat_free(zal_strdup(literal), print);
}

// A text that holds a '-' anywhere is negative: only d and i reach here,
// whose '-' can only be the sign.
char *zal_plus(const char *s, char *print, const char *type)
{
	if (zal_strchrset(type, "di") == nullptr || zal_strchr(s, '+') == nullptr
	    || zal_strchr(print, '-') != nullptr)
		return print;
	return prefixed("+", print);
}

// Every letter gets the prefix, whatever its value; only 'x' asks for the
// lower-case one.
char *zal_sharp(const char *s, char *print, const char *type)
{
	if (zal_strchr(s, '#') == nullptr)
		return print;
	return prefixed(zal_strchr(type, 'x') != nullptr ? "0x" : "0X", print);
}

// Two leading zeros on an x or X text under '#' are fill in front of the
// prefix: its 'x' goes back to the second byte, the zeros after it.
char *zal_sharp_again(const char *s, char *print, const char *type)
{
	if (zal_strchr(s, '#') == nullptr || print[0] != '0' || print[1] != '0'
	    || zal_strchrset(type, "xX") == nullptr)
		return print;
	char *x = zal_strchrset("xX", print);
	if (x != nullptr) {
		print[1] = *x;
		*x = '0';
	}
	return print;
}

// A fill zero in front gives its place to the space. On x and X under '#'
// the fill zero in front is the prefix's own '0' once sharp-again has
// run, so there the space goes in front instead: '% #08x' with 255 gives
// ' 0x0000ff', 9 bytes, and the prefix stays whole.
static bool fill_zero_in_front(const char *s, const char *type, int zero_filled)
{
	if (!zero_filled)
		return false;
	return zal_strchr(s, '#') == nullptr || zal_strchrset(type, "xX") == nullptr;
}

// A space added in front of a left-justified text takes the place of its
// last fill space, so the text keeps its width.
char *zal_space(const char *s, char *print, const char *type, int *size, int zero_filled)
{
	if (print[0] == ' ' || print[0] == '-' || print[0] == '+'
	    || zal_strchr(s, ' ') == nullptr || zal_strchrset(type, "diuxX") == nullptr)
		return print;
	if (fill_zero_in_front(s, type, zero_filled)) {
		print[0] = ' ';
		return print;
	}
	print = prefixed(" ", print);
	if (print == nullptr)
		return nullptr;
	*size += 1;
	if (zal_strchr(s, '-') != nullptr && *size > 1 && print[*size - 1] == ' ')
		*size -= 1;
	return print;
}
