#ifndef SHIMS_H
#define SHIMS_H

// Libraries preloaded into the programs to see and steer what they do from
// the inside (CLIENT_KILLS_PATH, STDERR_WRITES_PATH, KILL_CLOCK_PATH into
// the client, SERVER_FAILS_PATH and SERVER_EXECS_PATH into the server),
// and the files they leave.

#include "launch.h"

#include <string>
#include <vector>

namespace programs {

// How to start a program with the shared library `library` preloaded and
// `env` set besides. A preloaded library comes before the sanitizers'
// runtime, which is then told that this is meant.
Launch preloaded(const std::string &library, std::vector<std::string> env);

// How to start a client that stops itself (SIGSTOP) once it has sent
// `signals` signals, with `env` set besides.
Launch stopping_itself_after(size_t signals, std::vector<std::string> env = {});

// The numbers in the file at `path`, one a line.
std::vector<long> numbers_in(const std::string &path);

} // namespace programs

#endif
