#include "libzal.h"

// The answer points into set, so the order of set decides between
// several characters that occur in s.
char *zal_strchrset(const char *s, const char *set)
{
	for (size_t i = 0; set[i] != '\0'; i++)
		if (zal_strchr(s, static_cast<signed char>(set[i])) != nullptr)
			return const_cast<char *>(set + i);
	return nullptr;
}
