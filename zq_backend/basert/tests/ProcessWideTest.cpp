#include <gtest/gtest.h>

#include <clocale>

#include "processwide.h"

namespace {

// The locale is set once per process: each test sets it anew.
class ProcessWide : public testing::Test {
protected:
    void SetUp() override { resetLocaleForTests(); }
    void TearDown() override { resetLocaleForTests(); }
};

TEST_F(ProcessWide, LocaleIsSetOnceAndAFailedSettingIsRetried) {
    EXPECT_EQ(mySetlocale(LC_ALL, "no_SUCH.locale"), nullptr);
    const char* first = mySetlocale(LC_ALL, "C");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "C");
    EXPECT_STREQ(mySetlocale(LC_ALL, "no_SUCH.locale"), "C") << "later arguments are ignored";
}

}  // namespace
