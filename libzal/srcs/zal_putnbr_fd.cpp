#include <stdint.h>

#include "libzal.h"

// Widened to 64 bits, where the magnitude of the most negative int fits
// whatever the width of long.
void zal_putnbr_fd(int n, int fd)
{
	int64_t magnitude = n;
	int64_t power = 1;

	if (magnitude < 0) {
		zal_putchar_fd('-', fd);
		magnitude = -magnitude;
	}
	while (magnitude / power >= 10)
		power *= 10;
	for (; power > 0; power /= 10)
		zal_putchar_fd(static_cast<char>('0' + magnitude / power % 10), fd);
}
