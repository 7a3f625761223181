#include <gtest/gtest.h>

#include "libzal.h"

// The number is made of the three macros, and usable in #if as its
// comment promises.
#if ZAL_VERSION_NUMBER                                                                   \
	!= ZAL_VERSION_MAJOR * 10000 + ZAL_VERSION_MINOR * 100 + ZAL_VERSION_PATCH
#error "ZAL_VERSION_NUMBER is not major * 10000 + minor * 100 + patch"
#endif

TEST(Version, LinkedLibraryGivesTheNumberOfItsHeaders)
{
	EXPECT_EQ(zal_version_number(), ZAL_VERSION_NUMBER);
}
