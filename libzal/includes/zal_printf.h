#ifndef ZAL_PRINTF_H
#define ZAL_PRINTF_H

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

int zal_printf(const char *string, ...);

#ifdef __cplusplus
}
#endif

#endif
