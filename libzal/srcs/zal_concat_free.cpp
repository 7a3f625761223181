#include <stdlib.h>

#include "libzal.h"

// Takes over both texts in every case: when an argument is none or the
// block cannot be allocated, it releases what it was given and gives none,
// since its callers never use the arguments again.
char *zal_concat_free(char *str1, char *str2)
{
	char *joined = nullptr;

	if (str1 != nullptr && str2 != nullptr) {
		size_t len1 = zal_strlen(str1);
		size_t len2 = zal_strlen(str2);
		joined = static_cast<char *>(zal_memalloc(len1 + len2 + 1));
		if (joined != nullptr) {
			zal_memmove(joined, str1, len1);
			zal_memmove(joined + len1, str2, len2);
		}
	}
	free(str1);
	free(str2);
	return joined;
}
