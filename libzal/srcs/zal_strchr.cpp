#include "libzal.h"

// Bytes compare as signed chars, and the terminator is a position too:
// asking for 0 finds the end of the text.
char *zal_strchr(const char *s, int c)
{
	for (size_t i = 0;; i++) {
		if (static_cast<signed char>(s[i]) == c)
			return const_cast<char *>(s + i);
		if (s[i] == '\0')
			return nullptr;
	}
}
