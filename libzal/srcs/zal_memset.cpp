#include "libzal.h"

void *zal_memset(void *b, int c, size_t len)
{
	unsigned char *bytes = static_cast<unsigned char *>(b);

	for (size_t i = 0; i < len; i++)
		bytes[i] = static_cast<unsigned char>(c);
	return b;
}
