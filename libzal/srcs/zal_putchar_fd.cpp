#include <unistd.h>

#include "libzal.h"

// A failed or short write is not reported: the caller goes on.
void zal_putchar_fd(char c, int fd)
{
	ssize_t written = write(fd, &c, 1);
	(void)written;
}
