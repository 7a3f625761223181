#include <stdlib.h>

#include "zal_internal.h"

// zal_strchr would find the terminator in every set, so the end of the
// format is tested first: a word never reaches past it.
static bool in_set(char c, const char *set)
{
	return c != '\0' && zal_strchr(set, c) != nullptr;
}

// An optional star, then digits: a star after the digits starts a new word.
int zal_detail::width_precision(const char *s)
{
	int i = s[0] == '*' ? 1 : 0;

	while (in_set(s[i], "0123456789"))
		i++;
	return i;
}

// A conversion word is '%', flags, width, '.' and precision, length letters
// and at most one conversion letter, each piece possibly missing; a literal
// word runs up to the next '%'.
int zal_detail::word_length(const char *s)
{
	int i = 1;

	if (s[0] == '\0')
		return 0;
	if (s[0] != '%') {
		while (s[i] != '\0' && s[i] != '%')
			i++;
		return i;
	}
	while (in_set(s[i], "#0- +'"))
		i++;
	i += width_precision(s + i);
	if (s[i] == '.')
		i += 1 + width_precision(s + i + 1);
	while (in_set(s[i], "hl"))
		i++;
	if (in_set(s[i], "diuxXcspefgn%"))
		i++;
	return i;
}

// The read position moves only when a word is given, so the caller can
// tell the end of the format (none at the terminator) from a failed
// allocation (none before it).
char *zal_detail::next_word(const char **string)
{
	if (**string == '\0')
		return nullptr;
	int n = word_length(*string);
	char *word = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
	if (word == nullptr)
		return nullptr;
	zal_memmove(word, *string, static_cast<size_t>(n));
	word[n] = '\0';
	*string += n;
	return word;
}
