#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <string>

// What both programs do as command-line tools: the form of every line they
// write on standard error.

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

#endif
