#ifndef FAKE_SYS_H
#define FAKE_SYS_H

// Test doubles for the two system calls the library makes. Test programs
// that link fake_sys are linked with --wrap=malloc and --wrap=write, so the
// library's calls come here first.

#include <string>
#include <vector>

namespace fake {

// While it lives, the allocation numbered `which` (0 is the next one) fails;
// every other allocation goes through.
class FailingMalloc {
public:
	explicit FailingMalloc(int which) noexcept;
	~FailingMalloc();
	FailingMalloc(const FailingMalloc &) = delete;
	FailingMalloc &operator=(const FailingMalloc &) = delete;

	// Whether the failing allocation was reached.
	[[nodiscard]] bool fired() const noexcept;
	// How many allocations were asked for so far, the failed one included.
	[[nodiscard]] int calls() const noexcept;
};

struct Write {
	int fd;
	std::string bytes;
};

// While it lives, every write is recorded instead of reaching its
// descriptor, and reports full success.
class CapturedWrites {
public:
	CapturedWrites();
	~CapturedWrites();
	CapturedWrites(const CapturedWrites &) = delete;
	CapturedWrites &operator=(const CapturedWrites &) = delete;

	[[nodiscard]] const std::vector<Write> &calls() const noexcept;
	// The bytes written to fd, in order.
	[[nodiscard]] std::string bytes(int fd = 1) const;
	// Whether every call wrote exactly one byte to fd.
	[[nodiscard]] bool one_byte_each(int fd = 1) const;
};

} // namespace fake

#endif
