#include <stdlib.h>

#include "libzal.h"

char *zal_strdup(const char *src)
{
	size_t len = zal_strlen(src);
	char *copy = static_cast<char *>(malloc(len + 1));

	if (copy == nullptr)
		return nullptr;
	zal_memmove(copy, src, len + 1);
	return copy;
}
