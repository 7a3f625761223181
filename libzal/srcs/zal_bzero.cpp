/*
 * Clears n bytes by handing zal_memset a fill value of 0.
 */
#include "libzal.h"

void zal_bzero(void *s, size_t n)
{
	zal_memset(s, 0, n);
}
