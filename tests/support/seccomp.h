#ifndef SECCOMP_H
#define SECCOMP_H

// A program started with one system call that fails, as on a kernel that
// lacks it (ENOSYS) or one that refuses it (EPERM): a seccomp filter that
// the child installs before exec(), and that the program and all it starts
// keep. Every other call goes through.

#include "launch.h"

#include <string>

namespace programs {

// A ChildSetup after which the system call numbered `number` (a SYS_
// constant) fails with `error`. The filter is built here, in the test, so
// that the child only installs it; a child that cannot ends with 126.
ChildSetup failing_syscall(long number, int error);

// Why failing_syscall() cannot be used here, or an empty text when it can:
// qemu-user applies no seccomp filter of the program it runs, and a kernel
// may refuse one or not apply it.
std::string failing_syscall_refused();

} // namespace programs

#endif
