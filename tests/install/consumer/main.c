/* A C program of a user of libzal: it must compile as strict C99 against
 * the installed headers, link without any C++ of its own and print exactly
 * the line the install tests expect. */
#include <stdlib.h>

#include <libzal.h>

int main(void)
{
	char *number = zal_itoa(-255);
	int written;

	if (number == NULL)
		return 1;
	written = zal_printf("%s|%5d|%#x|%c\n", number, 42, 255, 'z');
	free(number);
	return written == 18 ? 0 : 1;
}
