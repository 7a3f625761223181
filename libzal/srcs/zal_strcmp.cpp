#include "libzal.h"

int zal_strcmp(const char *s1, const char *s2)
{
	size_t i = 0;

	while (s1[i] != '\0' && s1[i] == s2[i])
		i++;
	return static_cast<unsigned char>(s1[i]) - static_cast<unsigned char>(s2[i]);
}
