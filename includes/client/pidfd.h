#ifndef CLIENT_PIDFD_H
#define CLIENT_PIDFD_H

// Process handles, pidfd_open() and pidfd_send_signal(): the C library's
// where it has them (glibc 2.36 and later), and otherwise the bare system
// calls, which an older glibc or musl does not wrap. Either way a call
// that fails gives -1 and sets errno, to ENOSYS on a kernel without
// process handles (before 5.3). PIDFD_BY_SYSCALL takes the system calls
// whatever the C library has, so that their form is built and tested on
// every C library.

#if __has_include(<sys/pidfd.h>) && !defined(PIDFD_BY_SYSCALL)

// The C library's header lacks C++ linkage.
extern "C" {
#include <sys/pidfd.h>
}

#else

#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

inline int pidfd_open(pid_t pid, unsigned int flags) noexcept
{
	return static_cast<int>(syscall(SYS_pidfd_open, pid, flags));
}

inline int pidfd_send_signal(int pidfd, int sig, siginfo_t *info,
                             unsigned int flags) noexcept
{
	return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, info, flags));
}

#endif

#endif
