// Runs zal_printf on arbitrary formats. Every argument is the address of
// one valid text, so each conversion reads a valid value: %s and %p the
// address itself, the integer conversions and the stars its low bits.
//
// The first input byte chooses the text and, with its top bit, an
// allocation to fail; the rest, cut at its first NUL, is the format.
//
// Since every argument is the same, each word prints the same bytes
// wherever it stands. So the call must write exactly the words' bytes,
// each printed alone, one byte per write, and return their count; or
// return -1 having written whole words only, those before the first that
// fails.

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "libzal.h"
#include "zal_internal.h"

extern "C" ssize_t __real_write(int fd, const void *buf, size_t count);
extern "C" void *__real_malloc(size_t size);

namespace {

std::string *captured = nullptr;
int failing_call = -1;
int malloc_calls = 0;
bool malloc_fired = false;

// A format of kMaxFormat bytes takes at most two arguments for every
// three of its bytes ('%*c'), fewer than the kArgs the calls pass.
constexpr size_t kMaxFormat = 128;
#define ARGS8(p) p, p, p, p, p, p, p, p
#define ARGS96(p) ARGS8(p), ARGS8(p), ARGS8(p), ARGS8(p), ARGS8(p), ARGS8(p), \
	ARGS8(p), ARGS8(p), ARGS8(p), ARGS8(p), ARGS8(p), ARGS8(p)

// The two texts lie at addresses whose low 32 bits read as the ints 40 and
// -40, so stars and %d stay small while %s and %p see a real text. Far
// above the sanitizer's shadow memory, 4 GiB apart.
constexpr uintptr_t kPositiveText = 0x100100000000 + 40;
constexpr uintptr_t kNegativeText = 0x100200000000 - 40;
constexpr char kText[] = "-x+\xe9yz";

const char *map_text(uintptr_t address)
{
	long page = sysconf(_SC_PAGESIZE);
	uintptr_t start = address & ~static_cast<uintptr_t>(page - 1);
	void *mapped = mmap(reinterpret_cast<void *>(start), static_cast<size_t>(page),
	                    PROT_READ | PROT_WRITE,
	                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
	if (mapped != reinterpret_cast<void *>(start))
		abort();
	memcpy(reinterpret_cast<void *>(address), kText, sizeof kText);
	return reinterpret_cast<const char *>(address);
}

struct Output {
	int result;
	std::string bytes;
};

Output print(const char *format, const char *arg, int fail)
{
	std::string bytes;
	captured = &bytes;
	failing_call = fail;
	malloc_calls = 0;
	malloc_fired = false;
	int result = zal_printf(format, ARGS96(arg));
	failing_call = -1;
	captured = nullptr;
	return {result, bytes};
}

void check(bool condition)
{
	if (!condition)
		abort();
}

// Widths and precisions of 100 up to INT_MAX - 1 are valid but costly:
// texts of that many bytes are built and written a byte at a time. Larger
// ones fail the call at once and are kept. A star puts the digits of 40
// or -40 in front of those that follow it, leading zeros included.
bool affordable(const std::string &format)
{
	long run = -1;
	char before = '\0';
	for (char c : format + ' ') {
		if (c >= '0' && c <= '9') {
			if (run < 0)
				run = before == '*' ? 40 : 0;
			run = run * 10 + (c - '0');
			if (run > INT_MAX)
				run = INT_MAX;
		} else if (run >= 100 && run < INT_MAX) {
			return false;
		} else {
			run = -1;
		}
		before = c;
	}
	return true;
}

std::vector<std::string> words_of(const char *format)
{
	std::vector<std::string> words;
	while (char *word = zal_detail::next_word(&format)) {
		words.emplace_back(word);
		free(word);
	}
	check(*format == '\0');
	return words;
}

} // namespace

extern "C" ssize_t __wrap_write(int fd, const void *buf, size_t count)
{
	if (captured == nullptr)
		return __real_write(fd, buf, count);
	check(fd == 1 && count == 1);
	captured->append(static_cast<const char *>(buf), count);
	return static_cast<ssize_t>(count);
}

extern "C" void *__wrap_malloc(size_t size)
{
	if (failing_call >= 0 && malloc_calls++ == failing_call) {
		malloc_fired = true;
		return nullptr;
	}
	return __real_malloc(size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const char *const positive = map_text(kPositiveText);
	static const char *const negative = map_text(kNegativeText);

	if (size == 0)
		return 0;
	const char *arg = data[0] & 0x40 ? negative : positive;
	int fail = data[0] & 0x80 ? data[0] & 0x3f : -1;
	std::string format(reinterpret_cast<const char *>(data + 1), size - 1);
	format.resize(strnlen(format.c_str(), kMaxFormat));
	if (!affordable(format))
		return 0;

	// What each word prints alone; the words up to the first that fails.
	std::vector<std::string> prefixes = {""};
	bool fails = false;
	for (const std::string &word : words_of(format.c_str())) {
		Output alone = print(word.c_str(), arg, -1);
		if (alone.result < 0) {
			check(alone.bytes.empty());
			fails = true;
			break;
		}
		check(alone.result == static_cast<int>(alone.bytes.size()));
		prefixes.push_back(prefixes.back() + alone.bytes);
	}

	// A failed allocation belongs to a word, which is not written: when no
	// word fails of its own, the last prefix, the whole output, is out.
	Output whole = print(format.c_str(), arg, fail);
	if (malloc_fired) {
		bool whole_words = false;
		for (size_t j = 0; j < prefixes.size() - (fails ? 0 : 1); j++)
			whole_words = whole_words || whole.bytes == prefixes[j];
		check(whole.result == -1 && whole_words);
		return 0;
	}
	check(whole.bytes == prefixes.back());
	check(whole.result == (fails ? -1 : static_cast<int>(whole.bytes.size())));
	return 0;
}
