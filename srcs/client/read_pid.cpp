#include "client/read_pid.h"

#include <limits.h>
#include <stdint.h>

#include "libzal.h"

static bool is_blank(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// zal_atoi wraps a number too large for an int ('4294967297' reads as 1),
// so the digits are measured here first; and whatever it gives, nothing
// at or below 0 leaves here, as kill() takes those for a process group or
// for every process the user may signal.
int read_pid(const char *arg)
{
	size_t i = 0;
	int64_t magnitude = 0;

	while (is_blank(arg[i]))
		i++;
	if (arg[i] == '-')
		return 0;
	if (arg[i] == '+')
		i++;
	for (; arg[i] >= '0' && arg[i] <= '9'; i++) {
		magnitude = magnitude * 10 + (arg[i] - '0');
		if (magnitude > INT_MAX)
			return 0;
	}
	int pid = zal_atoi(arg);
	return pid > 0 ? pid : 0;
}
