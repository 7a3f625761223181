// Preloaded into the client by the tests (LD_PRELOAD): the size of every
// write() to descriptor 2 is logged, and at exit the sizes go to the file
// named by STDERR_WRITES_OUT, one a line, so that a test can tell how the
// client's standard error was cut into calls.

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

constexpr size_t capacity = 4096;
size_t sizes[capacity];
size_t count;

} // namespace

extern "C" ssize_t write(int fd, const void *bytes, size_t size)
{
	static const auto real = reinterpret_cast<ssize_t (*)(int, const void *, size_t)>(
		dlsym(RTLD_NEXT, "write"));

	if (fd == 2 && count < capacity)
		sizes[count++] = size;
	return real(fd, bytes, size);
}

// Runs at exit(), after main has returned.
__attribute__((destructor)) static void dump()
{
	const char *path = getenv("STDERR_WRITES_OUT");
	FILE *out;

	if (path == nullptr || (out = fopen(path, "w")) == nullptr)
		return;
	for (size_t i = 0; i < count; i++)
		fprintf(out, "%zu\n", sizes[i]);
	fclose(out);
}
