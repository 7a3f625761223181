#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "zal_internal.h"

// '%%' is cut to the literal '%'. For a conversion word the letters are
// copied out before the word is cut down to its spec, so a failed copy
// leaves the word whole, which the driver takes for the failure it is.
char *zal_detail::specifier(char *s)
{
	size_t i = 1;

	if (s[0] != '%' || s[1] == '\0')
		return nullptr;
	if (s[1] == '%') {
		s[1] = '\0';
		return nullptr;
	}
	while (s[i] != '\0' && zal_strchr("#0- +'0123456789.*", s[i]) != nullptr)
		i++;
	char *type = zal_strdup(s + i);
	if (type == nullptr)
		return nullptr;
	zal_memset(s + i, '\0', zal_strlen(s + i));
	return type;
}

// The new spec has the number in place of the first star; later stars are
// copied as they are, for the next turn of the caller's loop. On failure
// the spec stays as it was, still the caller's.
int zal_expand_star(int nbr, char **string)
{
	char *n = zal_itoa(nbr);
	if (n == nullptr)
		return 0;
	size_t n_len = zal_strlen(n);
	size_t s_len = zal_strlen(*string);
	char *spec = static_cast<char *>(zal_memalloc(n_len + s_len));
	if (spec == nullptr) {
		free(n);
		return 0;
	}
	size_t head = static_cast<size_t>(zal_strchr(*string, '*') - *string);
	zal_memmove(spec, *string, head);
	zal_memmove(spec + head, n, n_len);
	zal_memmove(spec + head + n_len, *string + head + 1, s_len - head - 1);
	free(n);
	free(*string);
	*string = spec;
	return 1;
}

// size may reach past the terminator only for the NUL of a 'c'
// conversion, which then lies inside the block.
int zal_put_word(char *s, char *type, int size)
{
	for (int i = 0; i < size; i++) {
		ssize_t written = write(1, s + i, 1);
		(void)written;
	}
	free(type);
	free(s);
	return size > 0 ? size : 0;
}

// The spec is released here whatever happens; the type stays the caller's.
char *zal_detail::convert_with_flags(char *s, va_list *ap, char *type, int *size)
{
	char *print = zal_convert(ap, type, &s);

	if (print != nullptr)
		print = zal_flag_transform(s, print, type, size);
	free(s);
	return print;
}

// Gives the new running total, or -1 with nothing of the word written. A
// word that would carry the total past INT_MAX fails too, so the result
// never overflows.
static int print_word(char *word, va_list *ap, int length)
{
	int size = 0;
	char *type = zal_detail::specifier(word);

	// A literal word reads '%' alone or has no '%' in front; anything else
	// without a type is a conversion word whose type could not be copied.
	if (type == nullptr && word[0] == '%' && word[1] != '\0') {
		free(word);
		return -1;
	}
	if (type == nullptr) {
		size = static_cast<int>(zal_strlen(word));
	} else if ((word = zal_detail::convert_with_flags(word, ap, type, &size))
	           == nullptr) {
		free(type);
		return -1;
	}
	if (size > INT_MAX - length) {
		free(word);
		free(type);
		return -1;
	}
	return length + zal_put_word(word, type, size);
}

// Each word is written before the next one is cut, so a failing word
// leaves the words before it written and the rest of the format unread.
// The loop stops at the terminator, so a none from next_word before it is
// a failed allocation.
int zal_printf(const char *string, ...)
{
	va_list ap;
	int length = 0;

	va_start(ap, string);
	while (length >= 0 && *string != '\0') {
		char *word = zal_detail::next_word(&string);
		length = word == nullptr ? -1 : print_word(word, &ap, length);
	}
	va_end(ap);
	return length;
}
