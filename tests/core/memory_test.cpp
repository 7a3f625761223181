#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <climits>

#include "core_support.h"
#include "libzal.h"

using core_test::Owned;

namespace {

// Every byte value appears, the zero byte and bytes above 127 included, so
// a copy that stops at a terminator or sign-extends shows.
std::array<unsigned char, 32> pattern()
{
	std::array<unsigned char, 32> bytes{};
	for (size_t i = 0; i < bytes.size(); i++)
		bytes[i] = static_cast<unsigned char>(i * 53);
	return bytes;
}

// Leaves a freed block full of 0xa5 for the next malloc of that size to
// reuse, so a block handed out uncleared shows its old bytes.
void dirty_heap(size_t size)
{
	void *block = malloc(size);
	ASSERT_NE(block, nullptr);
	memset(block, 0xa5, size);
	free(block);
}

bool all_zero(const void *block, size_t size)
{
	const unsigned char *bytes = static_cast<const unsigned char *>(block);
	for (size_t i = 0; i < size; i++)
		if (bytes[i] != 0)
			return false;
	return true;
}

} // namespace

// A page the routine may not write to or not touch at all: a single stray
// access ends the test with SIGSEGV.
class LockedPage : public ::testing::Test {
protected:
	void SetUp() override
	{
		size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
		void *mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE,
		                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		ASSERT_NE(mapped, MAP_FAILED);
		page = static_cast<unsigned char *>(mapped);
		memset(page, 'x', size);
	}
	void TearDown() override
	{
		if (page != nullptr)
			munmap(page, size);
	}
	void lock(int prot) { ASSERT_EQ(mprotect(page, size, prot), 0); }

	unsigned char *page = nullptr;
	size_t size = 0;
};

TEST_F(LockedPage, MemsetOfNoBytesTouchesNothingAndGivesB)
{
	lock(PROT_NONE);
	EXPECT_EQ(zal_memset(page, 'a', 0), page);
}

TEST_F(LockedPage, BzeroOfNoBytesTouchesNothing)
{
	lock(PROT_NONE);
	zal_bzero(page, 0);
}

TEST_F(LockedPage, MemmoveOntoItselfWritesNothing)
{
	lock(PROT_READ);
	EXPECT_EQ(zal_memmove(page, page, size), page);
}

struct MemsetCase {
	int c;
	unsigned char stored;
};

void PrintTo(const MemsetCase &t, std::ostream *os)
{
	*os << "c=" << t.c;
}

class Memset : public ::testing::TestWithParam<MemsetCase> {};

TEST_P(Memset, StoresLowEightBitsIntoExactlyLenBytes)
{
	const MemsetCase &t = GetParam();
	std::array<unsigned char, 16> buf;
	buf.fill(0x55);

	EXPECT_EQ(zal_memset(buf.data() + 4, t.c, 8), buf.data() + 4);
	for (size_t i = 0; i < buf.size(); i++) {
		unsigned char want = i >= 4 && i < 12 ? t.stored : 0x55;
		EXPECT_EQ(buf[i], want) << "byte " << i;
	}
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, Memset, ::testing::Values(
	MemsetCase{'a', 'a'},
	MemsetCase{0, 0},
	MemsetCase{0xe9, 0xe9},
	MemsetCase{-23, 0xe9},
	MemsetCase{-1, 0xff},
	MemsetCase{0x1ff, 0xff},
	MemsetCase{256, 0},
	MemsetCase{INT_MIN, 0}));
// clang-format on

class Bzero : public ::testing::TestWithParam<size_t> {};

TEST_P(Bzero, ZeroesExactlyNBytes)
{
	const size_t n = GetParam();
	std::array<unsigned char, 24> buf;
	buf.fill(0x55);

	zal_bzero(buf.data() + 2, n);
	for (size_t i = 0; i < buf.size(); i++) {
		unsigned char want = i >= 2 && i < 2 + n ? 0 : 0x55;
		EXPECT_EQ(buf[i], want) << "byte " << i;
	}
}

INSTANTIATE_TEST_SUITE_P(Lengths, Bzero, ::testing::Values(1, 7, 20));

struct MoveCase {
	const char *name;
	size_t src;
	size_t dst;
	size_t len;
};

void PrintTo(const MoveCase &t, std::ostream *os)
{
	*os << t.src << "->" << t.dst << " len " << t.len;
}

class Memmove : public ::testing::TestWithParam<MoveCase> {};

// Both offsets are into the same buffer, so the cases cover overlap in
// each direction as well as disjoint blocks.
TEST_P(Memmove, DestinationHoldsFormerSourceBytes)
{
	const MoveCase &t = GetParam();
	std::array<unsigned char, 32> buf = pattern();
	std::array<unsigned char, 32> want = buf;
	for (size_t i = 0; i < t.len; i++)
		want[t.dst + i] = buf[t.src + i];

	EXPECT_EQ(zal_memmove(buf.data() + t.dst, buf.data() + t.src, t.len),
	          buf.data() + t.dst);
	EXPECT_EQ(buf, want);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Blocks, Memmove, ::testing::Values(
	MoveCase{"DstOneAboveSrc", 0, 1, 31},
	MoveCase{"DstOneBelowSrc", 1, 0, 31},
	MoveCase{"DstFarAboveOverlapping", 3, 13, 19},
	MoveCase{"DstFarBelowOverlapping", 13, 3, 19},
	MoveCase{"DisjointUp", 0, 16, 16},
	MoveCase{"DisjointDown", 16, 0, 16},
	MoveCase{"OneByte", 5, 6, 1},
	MoveCase{"NoBytes", 0, 8, 0},
	MoveCase{"SameBlock", 4, 4, 20}),
	[](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(Memalloc, ZeroSizeGivesNoneAndAllocatesNothing)
{
	void *block;
	int calls;
	{
		fake::FailingMalloc counter(INT_MAX);
		block = zal_memalloc(0);
		calls = counter.calls();
	}
	EXPECT_EQ(block, nullptr);
	EXPECT_EQ(calls, 0);
}

class MemallocSize : public ::testing::TestWithParam<size_t> {};

TEST_P(MemallocSize, GivesSizeZeroBytes)
{
	const size_t size = GetParam();
	dirty_heap(size);

	Owned block(static_cast<char *>(zal_memalloc(size)));
	ASSERT_NE(block, nullptr);
	EXPECT_TRUE(all_zero(block.get(), size));
}

INSTANTIATE_TEST_SUITE_P(Sizes, MemallocSize, ::testing::Values(1, 3, 100, 5000));

class Strnew : public ::testing::TestWithParam<size_t> {};

TEST_P(Strnew, GivesEmptyTextWithRoomForSizeCharacters)
{
	const size_t size = GetParam();
	dirty_heap(size + 1);

	Owned text(zal_strnew(size));
	ASSERT_NE(text, nullptr);
	EXPECT_TRUE(all_zero(text.get(), size + 1));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Strnew, ::testing::Values(0, 1, 3, 5000));
