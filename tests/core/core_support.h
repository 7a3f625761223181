#ifndef CORE_SUPPORT_H
#define CORE_SUPPORT_H

// Helpers shared by the core routine tests: ownership of returned texts and
// a check of what the output routines wrote.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fake_sys.h"

namespace core_test {

struct FreeBlock {
	void operator()(void *block) const noexcept { free(block); }
};

// A text returned by the library, released with free when it goes out of
// scope so a failing EXPECT leaks nothing.
using Owned = std::unique_ptr<char, FreeBlock>;

// A malloc copy of text, for the routines that take their argument over.
inline char *handed_over(const char *text)
{
	char *copy = strdup(text);
	if (copy == nullptr)
		abort();
	return copy;
}

// A text as a quoted, escaped literal, for the names of table cases.
inline std::string quoted(const char *text)
{
	if (text == nullptr)
		return "none";
	return ::testing::PrintToString(std::string(text));
}

// Runs output under a capture of every write and gives back the calls.
// The capture ends before the caller's EXPECTs run.
template <class Output> std::vector<fake::Write> writes_of(Output output)
{
	fake::CapturedWrites cap;
	output();
	return cap.calls();
}

// The calls went only to fd, one byte each, and together wrote want.
inline ::testing::AssertionResult wrote_bytewise(const std::vector<fake::Write> &calls,
                                                 int fd, const std::string &want)
{
	std::string got;
	for (size_t i = 0; i < calls.size(); i++) {
		if (calls[i].fd != fd)
			return ::testing::AssertionFailure()
			       << "call " << i << " went to fd " << calls[i].fd;
		if (calls[i].bytes.size() != 1)
			return ::testing::AssertionFailure()
			       << "call " << i << " wrote " << calls[i].bytes.size()
			       << " bytes";
		got += calls[i].bytes;
	}
	if (got != want)
		return ::testing::AssertionFailure()
		       << "wrote \"" << got << "\", want \"" << want << "\"";
	return ::testing::AssertionSuccess();
}

} // namespace core_test

#endif
