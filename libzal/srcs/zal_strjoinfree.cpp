#include <stdlib.h>

#include "libzal.h"

// On failure both texts stay the caller's.
char *zal_strjoinfree(char *s1, char *s2)
{
	char *joined = zal_strjoin(s1, s2);

	if (joined == nullptr)
		return nullptr;
	free(s1);
	free(s2);
	return joined;
}
