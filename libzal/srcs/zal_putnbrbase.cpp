#include <stdint.h>

#include "libzal.h"

// A base for output: two digits at least, none repeated, and no sign.
static int check(const char *base)
{
	size_t len = zal_strlen(base);

	if (len < 2)
		return 0;
	for (size_t i = 0; i < len; i++) {
		if (base[i] == '+' || base[i] == '-')
			return 0;
		// zal_strchr matches a byte by its signed value, so it is asked
		// with that value also where char is unsigned.
		if (zal_strchr(base + i + 1, static_cast<signed char>(base[i]))
		    != nullptr)
			return 0;
	}
	return 1;
}

// Widened to 64 bits, where the magnitude of the most negative int, and so
// the power of the radix that leads it, fit whatever the width of long.
void zal_putnbrbase(int nbr, const char *base)
{
	if (!check(base))
		return;
	int64_t radix = static_cast<int64_t>(zal_strlen(base));
	int64_t magnitude = nbr;
	int64_t power = 1;

	if (magnitude < 0) {
		zal_putchar('-');
		magnitude = -magnitude;
	}
	while (magnitude / power >= radix)
		power *= radix;
	for (; power > 0; power /= radix)
		zal_putchar(base[magnitude / power % radix]);
}
