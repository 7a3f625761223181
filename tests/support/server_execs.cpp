// Preloaded into the server by the tests (LD_PRELOAD): once the server has
// written as many lines to its standard output as SERVER_EXECS_AFTER_LINES
// says, it executes another program in its place, /bin/sleep, which keeps
// its process id and catches no signal.

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void *buf, size_t count)
{
	static const auto real = reinterpret_cast<ssize_t (*)(int, const void *, size_t)>(
		dlsym(RTLD_NEXT, "write"));
	static const char *after = getenv("SERVER_EXECS_AFTER_LINES");
	static long lines_left = after != nullptr ? atol(after) : 0;
	ssize_t written = real(fd, buf, count);

	for (ssize_t i = 0; fd == 1 && lines_left > 0 && i < written; i++)
		if (static_cast<const char *>(buf)[i] == '\n' && --lines_left == 0)
			execl("/bin/sleep", "sleep", "3600",
			      static_cast<char *>(nullptr));
	return written;
}
