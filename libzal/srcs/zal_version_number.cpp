#include "libzal.h"

/* Compiled into the library, not the program: a program built with the
   headers of one release and linked to the library of another can tell. */
int zal_version_number(void)
{
	return ZAL_VERSION_NUMBER;
}
