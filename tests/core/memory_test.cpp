#include <gtest/gtest.h>

#include "fake_sys.h"
#include "libzal.h"

TEST(Memalloc, ZeroSizeGivesNone)
{
	EXPECT_EQ(zal_memalloc(0), nullptr);
}
