// Preloaded into the server by the tests (LD_PRELOAD), to make one call of
// its start-up fail as a sandbox or a process short of descriptors would
// see it fail. SERVER_FAILS names the call: "sigaction:N" (for signal N
// only), "sigprocmask", "setitimer", "eventfd", "memfd_create" or
// "ftruncate" (the server then keeps its turn file empty, as an earlier
// release's server did); each call so named fails, every other goes
// through.

#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <sys/types.h>

namespace {

template <typename F> F next(const char *name) noexcept
{
	return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Whether SERVER_FAILS names `call`, or `call` for the signal `signum`.
bool fails(const char *call, int signum = 0) noexcept
{
	const char *named = getenv("SERVER_FAILS");
	size_t length = strlen(call);

	if (named == nullptr || strncmp(named, call, length) != 0)
		return false;
	if (named[length] == '\0')
		return signum == 0;
	return named[length] == ':' && atoi(named + length + 1) == signum;
}

// A failure of the kind `error`.
int refused(int error) noexcept
{
	errno = error;
	return -1;
}

} // namespace

extern "C" int sigaction(int signum, const struct sigaction *action,
                         struct sigaction *old)
{
	static const auto real = next<int (*)(int, const struct sigaction *,
	                                      struct sigaction *)>("sigaction");

	return fails("sigaction", signum) ? refused(EPERM) : real(signum, action, old);
}

extern "C" int sigprocmask(int how, const sigset_t *set, sigset_t *old)
{
	static const auto real = next<int (*)(int, const sigset_t *, sigset_t *)>(
		"sigprocmask");

	return fails("sigprocmask") ? refused(EPERM) : real(how, set, old);
}

extern "C" int setitimer(__itimer_which_t which, const itimerval *value, itimerval *old)
{
	static const auto real = next<int (*)(__itimer_which_t, const itimerval *,
	                                      itimerval *)>("setitimer");

	return fails("setitimer") ? refused(EPERM) : real(which, value, old);
}

extern "C" int eventfd(unsigned count, int flags)
{
	static const auto real = next<int (*)(unsigned, int)>("eventfd");

	return fails("eventfd") ? refused(EMFILE) : real(count, flags);
}

extern "C" int memfd_create(const char *name, unsigned flags)
{
	static const auto real = next<int (*)(const char *, unsigned)>("memfd_create");

	return fails("memfd_create") ? refused(EMFILE) : real(name, flags);
}

extern "C" int ftruncate(int fd, off_t length)
{
	static const auto real = next<int (*)(int, off_t)>("ftruncate");

	return fails("ftruncate") ? refused(ENOSPC) : real(fd, length);
}

// Where off_t has 32 bits a build with 64-bit offsets calls this one.
extern "C" int ftruncate64(int fd, off64_t length)
{
	static const auto real = next<int (*)(int, off64_t)>("ftruncate64");

	return fails("ftruncate") ? refused(ENOSPC) : real(fd, length);
}
