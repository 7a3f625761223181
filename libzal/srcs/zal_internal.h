#ifndef ZAL_INTERNAL_H
#define ZAL_INTERNAL_H

#include <stdarg.h>
#include <stdint.h>

#include "libzal.h"

/*
 * The library's internal steps, for its own sources and its tests; this
 * header is not installed. They keep their plain names and external
 * linkage, but inside the namespace zal_detail: their symbols are the
 * namespace's, so a program may have routines or variables of these names
 * of its own, in C or C++, and zal_printf still calls the steps below.
 * They hand texts on as the pipeline in zal_printf.h does: each takes over
 * the text it is handed, and convert_with_flags releases the spec s.
 */
namespace zal_detail {

/*
 * Building blocks of zal_convertbase_free. Numbers are read and written in
 * 64 bits on every target, whatever the width of long, so a conversion
 * gives the same text everywhere; uint64_t is unsigned long on 64-bit
 * Linux.
 */
int is_base_valid(const char *base);
int is_nbr_valid(const char *nbr, const char *base);
uint64_t base_2_decimal(const char *nbr, const char *base, int *error);
char *decimal_2_base(uint64_t decimal, const char *base, int malloc_size);

/* Scanner */
char *next_word(const char **string);
int word_length(const char *s);
int width_precision(const char *s);

/* Split and conversion */
char *specifier(char *s);
char *convert_with_flags(char *s, va_list *ap, char *type, int *size);
char *conv_i(char c, long i);
char *conv_u(char c, unsigned long i);
char *conv_s(const char *text);

/* Flag stage */
char *precision_int(char *print, int precision);
char *width_flags(char *print, const char *s, int width, int zero);

} // namespace zal_detail

#endif
