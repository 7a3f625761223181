/*
 * Wrappers for malloc and write that consult state shared by the whole program and otherwise pass
 * the call on. A FailingMalloc arms the first and a CapturedWrites the second, each until its
 * destructor runs. As the state is shared, objects of one kind must not overlap.
 */
#include "fake_sys.h"

#include <stddef.h>
#include <sys/types.h>

extern "C" void *__real_malloc(size_t size);
extern "C" ssize_t __real_write(int fd, const void *buf, size_t count);

namespace {

int failing_call = -1;
int malloc_calls = 0;
bool malloc_fired = false;

std::vector<fake::Write> *recorded = nullptr;

} // namespace

extern "C" void *__wrap_malloc(size_t size)
{
	// With failing_call 2, calls 0 and 1 go through and the third returns null; calls are counted
	// only while armed.
	if (failing_call >= 0 && malloc_calls++ == failing_call) {
		malloc_fired = true;
		return nullptr;
	}
	return __real_malloc(size);
}

extern "C" ssize_t __wrap_write(int fd, const void *buf, size_t count)
{
	if (recorded == nullptr)
		return __real_write(fd, buf, count);
	recorded->push_back({fd, std::string(static_cast<const char *>(buf), count)});
	return static_cast<ssize_t>(count);
}

namespace fake {

FailingMalloc::FailingMalloc(int which) noexcept
{
	failing_call = which;
	malloc_calls = 0;
	malloc_fired = false;
}

FailingMalloc::~FailingMalloc()
{
	failing_call = -1;
}

bool FailingMalloc::fired() const noexcept
{
	return malloc_fired;
}

int FailingMalloc::calls() const noexcept
{
	return malloc_calls;
}

CapturedWrites::CapturedWrites()
{
	recorded = new std::vector<Write>;
}

CapturedWrites::~CapturedWrites()
{
	delete recorded;
	// Null sends later writes to the real write again, not into the freed list.
	recorded = nullptr;
}

const std::vector<Write> &CapturedWrites::calls() const noexcept
{
	return *recorded;
}

std::string CapturedWrites::bytes(int fd) const
{
	std::string out;
	for (const Write &w : *recorded)
		if (w.fd == fd)
			out += w.bytes;
	return out;
}

bool CapturedWrites::one_byte_each(int fd) const
{
	// True as well when nothing was written to fd.
	for (const Write &w : *recorded)
		if (w.fd == fd && w.bytes.size() != 1)
			return false;
	return true;
}

} // namespace fake
