#include <gtest/gtest.h>

#include <clocale>

#include "processwide.h"

namespace {

TEST(ProcessWide, LocaleIsSetOnceAndAFailedSettingIsRetried) {
    EXPECT_EQ(mySetlocale(LC_ALL, "no_SUCH.locale"), nullptr);
    const char* first = mySetlocale(LC_ALL, "C");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "C");
    EXPECT_STREQ(mySetlocale(LC_ALL, "no_SUCH.locale"), "C") << "later arguments are ignored";
}

}  // namespace
