#include <stdlib.h>

#include "libzal.h"

char *zal_utoa(unsigned long n)
{
	int len = 1;

	for (unsigned long rest = n / 10; rest != 0; rest /= 10)
		len++;
	char *text = static_cast<char *>(malloc(len + 1));
	if (text == nullptr)
		return nullptr;
	text[len] = '\0';
	do {
		text[--len] = static_cast<char>('0' + n % 10);
		n /= 10;
	} while (n != 0);
	return text;
}
