#include <stdlib.h>

#include "libzal.h"

char *zal_strjoin(const char *s1, const char *s2)
{
	if (s1 == nullptr || s2 == nullptr)
		return nullptr;
	size_t len1 = zal_strlen(s1);
	size_t len2 = zal_strlen(s2);
	char *joined = static_cast<char *>(malloc(len1 + len2 + 1));
	if (joined == nullptr)
		return nullptr;
	zal_memmove(joined, s1, len1);
	zal_memmove(joined + len1, s2, len2 + 1);
	return joined;
}
