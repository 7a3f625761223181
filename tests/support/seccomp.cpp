#include "seccomp.h"

#include "forked_child.h"

#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>

namespace programs {

namespace {

// The calling convention that the kernel names to a filter with each call:
// the numbers below are this processor's, and a call of another (a 32-bit
// program's on a 64-bit kernel) goes through.
#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
constexpr uint32_t kArch = AUDIT_ARCH_I386;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
constexpr uint32_t kArch = AUDIT_ARCH_ARM;
#elif defined(__s390x__)
constexpr uint32_t kArch = AUDIT_ARCH_S390X;
#else
constexpr uint32_t kArch = 0; // none known: failing_syscall_refused() says so
#endif

using Filter = std::array<sock_filter, 7>;

Filter filter_for(long number, int error)
{
	return {{
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 1),
		BPF_STMT(BPF_RET | BPF_K,
	                 SECCOMP_RET_ERRNO
	                         | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA)),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
	}};
}

// Installs `filter` in this process, with no allocation: 0, or the errno of
// the step that failed. A process without privileges may install one only
// once no exec() can give it any (no_new_privs).
int install(Filter &filter)
{
	sock_fprog program = {static_cast<unsigned short>(filter.size()), filter.data()};
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == -1
	    || syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == -1)
		return errno;
	return 0;
}

} // namespace

ChildSetup failing_syscall(long number, int error)
{
	return [filter = filter_for(number, error)]() mutable {
		if (install(filter) != 0)
			_exit(126);
	};
}

// A child makes getppid() fail with an error no kernel gives it, and calls
// it: it ends with 0 when the filter holds, with the errno of the step
// that failed, or with kNotApplied.
std::string failing_syscall_refused()
{
	constexpr int kNotApplied = 255;
	if (under_qemu())
		return "under qemu-user, which applies no seccomp filter of the program "
		       "it runs";
	if (kArch == 0)
		return "no seccomp filter is written for this processor";
	Filter probe = filter_for(SYS_getppid, EXDEV);
	support::ForkedChild child([&probe] {
		if (int failed = install(probe); failed != 0)
			return failed;
		return syscall(SYS_getppid) == -1 && errno == EXDEV ? 0 : kNotApplied;
	});
	int status = child.wait(kLimit);
	if (status == 0)
		return "";
	return "the kernel refuses a seccomp filter here: "
	       + std::string(status == kNotApplied ? "it was not applied"
	                                           : strerror(status));
}

} // namespace programs
