#include "libzal.h"

void zal_putchar(char c)
{
	zal_putchar_fd(c, 1);
}
