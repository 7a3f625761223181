#include "libzal.h"

// A size of SIZE_MAX wraps to 0, for which zal_memalloc gives none.
char *zal_strnew(size_t size)
{
	return static_cast<char *>(zal_memalloc(size + 1));
}
