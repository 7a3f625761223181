#include "client/read_pid.h"

#include <stdlib.h>
#include <string.h>

#include "libzal.h"

// zal_atoi reads the number. It wraps one too large for an int
// ('4294967297' reads as 1, '-4294967295' too), so what it gives is taken
// only where writing it back gives the digits it read, leading zeros
// aside: zal_atoi reads nothing but blanks and one sign before them, so
// for any positive result they are the argument's first digits. Nothing at
// or below 0 leaves here, as kill() takes those for a process group or for
// every process the user may signal.
int read_pid(const char *arg)
{
	static constexpr char kDigits[] = "0123456789";
	int pid = zal_atoi(arg);

	if (pid <= 0)
		return 0;
	const char *read = strpbrk(arg, kDigits);
	if (read == nullptr)
		return 0;
	size_t length = strspn(read, kDigits);
	for (; length > 1 && *read == '0'; length--)
		read++;
	char *written = zal_itoa(pid);
	bool whole = written != nullptr && zal_strlen(written) == length
	             && strncmp(read, written, length) == 0;
	free(written);
	return whole ? pid : 0;
}
