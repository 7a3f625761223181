#include "libzal.h"

// Copies backwards when the source lies below the destination, so an
// overlapping source is read before it is overwritten.
void *zal_memmove(void *dst, const void *src, size_t len)
{
	unsigned char *to = static_cast<unsigned char *>(dst);
	const unsigned char *from = static_cast<const unsigned char *>(src);

	if (to == from)
		return dst;
	if (from < to) {
		while (len > 0) {
			len--;
			to[len] = from[len];
		}
		return dst;
	}
	for (size_t i = 0; i < len; i++)
		to[i] = from[i];
	return dst;
}
