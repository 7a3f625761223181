#ifndef ZAL_PRINTF_H
#define ZAL_PRINTF_H

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Compilers that know printf's format checking apply it to zal_printf's
 * calls: an argument of the wrong type for its conversion is reported.
 * That check knows the C library's printf, not this one: a conversion that
 * only printf has (%zu, %f, %lld's "ll" is fine) still compiles unnoticed.
 */
#if defined(__GNUC__)
#define ZAL_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#else
#define ZAL_PRINTF_FORMAT
#endif

/*
 * An 'l' makes d, i and c take a long and u, x and X an unsigned long,
 * whatever their width on the target; s takes a const char * and p a
 * void *, with or without 'l'.
 */
int zal_printf(const char *string, ...) ZAL_PRINTF_FORMAT;

/*
 * The steps of the pipeline behind zal_printf that carry its prefix; the
 * others are the library's own, declared in no installed header. Each
 * step takes over the converted text it is handed and gives back the text
 * to go on with; the spec s and the type are only lent, except to
 * zal_put_word, which releases its text and the type. One argument list
 * serves the whole call, so it travels by address.
 */

/* Conversion and output */
char *zal_convert(va_list *ap, const char *type, char **s);
int zal_expand_star(int nbr, char **string);
int zal_put_word(char *s, char *type, int size);

/* Flag stage */
char *zal_flag_transform(char *s, char *print, const char *type, int *size);
char *zal_precision(char *s, char *print, const char *type);
char *zal_width(char *s, char *print, int *size, const char *type, int *zero_filled);
char *zal_plus(const char *s, char *print, const char *type);
char *zal_sharp(const char *s, char *print, const char *type);
char *zal_sharp_again(const char *s, char *print, const char *type);
char *zal_space(const char *s, char *print, const char *type, int *size, int zero_filled);

#ifdef __cplusplus
}
#endif

#endif
