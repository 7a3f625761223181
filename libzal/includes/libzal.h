#ifndef LIBZAL_H
#define LIBZAL_H

#include <stddef.h>

#include "zal_printf.h"
#include "zal_version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Memory */
void *zal_memset(void *b, int c, size_t len);
void zal_bzero(void *s, size_t n);
void *zal_memmove(void *dst, const void *src, size_t len);
void *zal_memalloc(size_t size);
char *zal_strnew(size_t size);

/* Texts */
size_t zal_strlen(const char *str);
char *zal_strdup(const char *src);
int zal_strcmp(const char *s1, const char *s2);
char *zal_strchr(const char *s, int c);
char *zal_strchrset(const char *s, const char *set);
char *zal_strjoin(const char *s1, const char *s2);
char *zal_strjoinfree(char *s1, char *s2);
char *zal_concat_free(char *str1, char *str2);

/*
 * Numbers as text. zal_itoa and zal_utoa cover the whole range of long and
 * unsigned long, whatever their width. zal_atoi reads its magnitude in 64
 * bits, and zal_convertbase_free converts in 64 bits (up to
 * 18446744073709551615), on every target: both give the same results on
 * 32-bit and 64-bit targets.
 */
char *zal_itoa(long n);
char *zal_utoa(unsigned long n);
int zal_atoi(const char *str);
char *zal_convertbase_free(char *nbr, const char *base_from, const char *base_to);

/* Output: one write call per byte */
void zal_putchar(char c);
void zal_putchar_fd(char c, int fd);
void zal_putnbr(int n);
void zal_putnbr_fd(int n, int fd);
void zal_putnbrendl(int n);
void zal_putnbrendl_fd(int n, int fd);
void zal_putnbrbase(int nbr, const char *base);

/* The version of the library linked, as ZAL_VERSION_NUMBER gives it */
int zal_version_number(void);

#ifdef __cplusplus
}
#endif

#endif
