#include "libzal.h"

void zal_putnbrendl(int n)
{
	zal_putnbrendl_fd(n, 1);
}
