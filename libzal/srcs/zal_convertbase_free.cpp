#include <stdint.h>
#include <stdlib.h>

#include "zal_internal.h"

int zal_detail::is_base_valid(const char *base)
{
	size_t len = zal_strlen(base);

	if (len < 2)
		return 0;
	for (size_t i = 0; i < len; i++) {
		// Read as signed whatever the platform's char, so that every byte
		// above 127 falls at or below the space and is refused.
		signed char c = static_cast<signed char>(base[i]);
		if (c == '+' || c == '-' || c <= ' ' || c == 127)
			return 0;
		if (zal_strchr(base + i + 1, c) != nullptr)
			return 0;
	}
	return 1;
}

int zal_detail::is_nbr_valid(const char *nbr, const char *base)
{
	if (!is_base_valid(base) || nbr[0] == '\0')
		return 0;
	for (size_t i = 0; nbr[i] != '\0'; i++)
		if (zal_strchr(base, nbr[i]) == nullptr)
			return 0;
	return 1;
}

// Sets *error and gives up at the first digit that would pass 64 bits;
// *error is never cleared here.
uint64_t zal_detail::base_2_decimal(const char *nbr, const char *base, int *error)
{
	uint64_t radix = zal_strlen(base);
	uint64_t value = 0;

	for (size_t i = 0; nbr[i] != '\0'; i++) {
		uint64_t digit = zal_strchr(base, nbr[i]) - base;
		if (value > (UINT64_MAX - digit) / radix) {
			*error = 1;
			return 1;
		}
		value = value * radix + digit;
	}
	return value;
}

// malloc_size is 1 to reserve a leading '-', 0 otherwise.
char *zal_detail::decimal_2_base(uint64_t decimal, const char *base, int malloc_size)
{
	uint64_t radix = zal_strlen(base);
	size_t digits = 1;

	for (uint64_t rest = decimal / radix; rest != 0; rest /= radix)
		digits++;
	size_t len = malloc_size + digits;
	char *text = static_cast<char *>(malloc(len + 1));
	if (text == nullptr)
		return nullptr;
	text[len] = '\0';
	if (malloc_size == 1)
		text[0] = '-';
	do {
		text[--len] = base[decimal % radix];
		decimal /= radix;
	} while (len > static_cast<size_t>(malloc_size));
	return text;
}

// nbr stays the caller's when it is refused; once it is accepted it is
// released, even when the result cannot be allocated.
char *zal_convertbase_free(char *nbr, const char *base_from, const char *base_to)
{
	int negative = nbr[0] == '-';
	const char *digits = nbr + negative;
	int error = 0;

	if (!zal_detail::is_nbr_valid(digits, base_from)
	    || !zal_detail::is_base_valid(base_to))
		return nullptr;
	uint64_t value = zal_detail::base_2_decimal(digits, base_from, &error);
	if (error)
		return nullptr;
	free(nbr);
	return zal_detail::decimal_2_base(value, base_to, negative);
}
