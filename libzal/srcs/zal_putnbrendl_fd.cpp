#include "libzal.h"

void zal_putnbrendl_fd(int n, int fd)
{
	zal_putnbr_fd(n, fd);
	zal_putchar_fd('\n', fd);
}
