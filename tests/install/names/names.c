/* A C program of its own that takes the names of libzal's internal steps:
 * next_word, word_length, width_precision and the base checks with the
 * types those steps have inside the library but doing something else,
 * the others as variables and routines of other types. It must compile as
 * strict C99 against the installed headers and link, and zal_printf must
 * still call the library's own steps, not these. */
#include <stdlib.h>

#include <libzal.h>

char *next_word(const char **string)
{
	(void)string;
	return NULL;
}

int word_length(const char *s)
{
	(void)s;
	return -1;
}

int width_precision(const char *s)
{
	return s[0] == '*' ? 100 : 0;
}

int is_base_valid(const char *base)
{
	(void)base;
	return 0;
}

int is_nbr_valid(const char *nbr, const char *base)
{
	return nbr == base;
}

double specifier = 2.5;
const char *conv_i = "conv_i";
int conv_u[3] = {1, 2, 3};
unsigned char precision_int = 'p';

long width_flags(long width, long flags)
{
	return width - flags;
}

double convert_with_flags(double value)
{
	return value * 2;
}

int base_2_decimal(int digits)
{
	return digits + 1;
}

const char *decimal_2_base(void)
{
	return "mine";
}

static int print_its_own(void)
{
	const char *format = "%d";

	return zal_printf("%s|%d|%d|%d|%s|%d|%c|%ld|%d|%d|%s\n",
	                  next_word(&format) == NULL ? "none" : "a word",
	                  word_length(format), width_precision("*"),
	                  (int)(specifier * convert_with_flags(2)), conv_i,
	                  conv_u[2], precision_int, width_flags(7, 2),
	                  is_base_valid("01") + is_nbr_valid(format, format),
	                  base_2_decimal(41), decimal_2_base());
}

int main(void)
{
	if (zal_printf("libzal %d.%d.%d\n", ZAL_VERSION_MAJOR, ZAL_VERSION_MINOR,
	               ZAL_VERSION_PATCH) < 0)
		return 1;
	if (zal_printf("%d|%s|%5.3d|%-4x|%#X|%+i|%c|%%\n", 42, "ok", -7, 255, 255u, 5, 'z') != 29)
		return 1;
	return print_its_own() < 0;
}
