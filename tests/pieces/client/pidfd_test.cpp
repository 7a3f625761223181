// Process handles as the client takes them from a C library that does not
// wrap their system calls: this file is built with PIDFD_BY_SYSCALL. A
// handle names its process, and a signal sent through it reaches that
// process; a pid of no process gives no handle.

#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "client/pidfd.h"
#include "forked_child.h"

#ifndef PIDFD_BY_SYSCALL
#error "pidfd_test.cpp tries the system calls' form of client/pidfd.h"
#endif

namespace {

TEST(PidfdBySyscall, SignalsTheProcessOfTheHandle)
{
	std::unique_ptr<support::ForkedChild> child = support::waiting_after(
		[] { return true; });
	ASSERT_NE(child, nullptr);
	int handle = pidfd_open(child->pid(), 0);
	if (handle == -1 && errno == ENOSYS)
		GTEST_SKIP() << "the kernel has no process handles";
	ASSERT_NE(handle, -1) << strerror(errno);
	EXPECT_EQ(pidfd_send_signal(handle, SIGTERM, nullptr, 0), 0) << strerror(errno);
	EXPECT_EQ(child->wait(std::chrono::seconds(60)), 128 + SIGTERM);
	close(handle);
}

TEST(PidfdBySyscall, NoHandleForNoProcess)
{
	errno = 0;
	EXPECT_EQ(pidfd_open(-1, 0), -1);
	EXPECT_TRUE(errno == EINVAL || errno == ENOSYS) << strerror(errno);
}

} // namespace
