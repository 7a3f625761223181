#include <stdlib.h>

#include "libzal.h"

// Never negates n: each digit is the magnitude of a remainder, so the most
// negative long needs no special case.
char *zal_itoa(long n)
{
	int len = n < 0 ? 2 : 1;

	for (long rest = n / 10; rest != 0; rest /= 10)
		len++;
	char *text = static_cast<char *>(malloc(len + 1));
	if (text == nullptr)
		return nullptr;
	text[len] = '\0';
	if (n < 0)
		text[0] = '-';
	do {
		long digit = n % 10;
		text[--len] = static_cast<char>('0' + (digit < 0 ? -digit : digit));
		n /= 10;
	} while (n != 0);
	return text;
}
