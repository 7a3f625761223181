#include <stdint.h>

#include "libzal.h"

// The magnitude is read into 64 bits on every target, so a text gives the
// same int wherever long is narrower. Past this limit another digit could
// pass INT64_MAX, so reading stops there and the number counts as too
// large.
static constexpr int64_t kLastSafe = (INT64_MAX - 9) / 10;

static bool is_blank(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// The result is the low 32 bits of the magnitude times the sign, wrapping
// as a 32-bit int does; a number past the limit gives -1, or 0 with a '-'.
int zal_atoi(const char *str)
{
	size_t i = 0;
	bool negative = false;
	int64_t magnitude = 0;

	while (is_blank(str[i]))
		i++;
	if (str[i] == '-')
		negative = true;
	if (str[i] == '-' || str[i] == '+')
		i++;
	for (; str[i] >= '0' && str[i] <= '9'; i++) {
		if (magnitude > kLastSafe)
			return negative ? 0 : -1;
		magnitude = magnitude * 10 + (str[i] - '0');
	}
	uint32_t low = static_cast<uint32_t>(magnitude);
	return static_cast<int32_t>(negative ? 0u - low : low);
}
