#include "libzal.h"

size_t zal_strlen(const char *str)
{
	size_t len = 0;

	while (str[len] != '\0')
		len++;
	return len;
}
