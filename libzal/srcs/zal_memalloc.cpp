#include <stdlib.h>

#include "libzal.h"

void *zal_memalloc(size_t size)
{
	if (size == 0)
		return nullptr;
	void *block = malloc(size);
	if (block == nullptr)
		return nullptr;
	zal_bzero(block, size);
	return block;
}
