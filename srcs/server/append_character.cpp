/*
 * Grows a heap text by one character, handing back the old text unchanged when an allocation
 * fails.
 */
#include "server/append_character.h"

#include <stdlib.h>

#include "libzal.h"

char *append_character(char *text, char c)
{
	const char one[2] = {c, '\0'};
	char *single = zal_strdup(one);

	if (single == nullptr)
		return text;
	if (text == nullptr)
		return single;
	char *joined = zal_strjoinfree(text, single);
	if (joined == nullptr) {
		free(single);
		return text;
	}
	return joined;
}
