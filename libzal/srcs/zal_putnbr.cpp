#include "libzal.h"

void zal_putnbr(int n)
{
	zal_putnbr_fd(n, 1);
}
