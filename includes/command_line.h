#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "libzal.h"

// What both programs do as command-line tools: the options that each
// answers, --help and --version, and the form of every line they write on
// standard error.

// One line on standard error: "<name>: <text>", the name being the one the
// program was started as ("tarnel-server" or "tarnel-client" installed,
// "server" or "client" in a build tree), as the C library keeps it from
// argv[0]. It is written whole, in one call, so that the lines of programs
// that share a terminal never mix.
inline void report(const std::string &text)
{
	std::string line = std::string(program_invocation_short_name) + ": " + text
	                   + "\n";

	(void)!write(2, line.data(), line.size());
}

// The line for a call that failed: "<name>: <what>: <errno's reason>".
inline void report_failure(const std::string &what)
{
	report(what + ": " + strerror(errno));
}

// Whether `arg` asks for the help or the version, which is then written on
// standard output: the help is `usage`, the program's own lines, followed
// by those of these two options; the version is the library's, which is
// the project's, read from zal_version_number() (in the form of
// ZAL_VERSION_NUMBER) and written "<name> (tarnel) 1.2.0".
[[nodiscard]] inline bool answered(const char *arg, const std::string &usage)
{
	int version = zal_version_number();

	if (strcmp(arg, "--help") == 0)
		zal_printf("%s  --help     print this help and exit\n"
		           "  --version  print the version and exit\n",
		           usage.c_str());
	else if (strcmp(arg, "--version") == 0)
		zal_printf("%s (tarnel) %d.%d.%d\n", program_invocation_short_name,
		           version / 10000, version / 100 % 100, version % 100);
	else
		return false;
	return true;
}

#endif
