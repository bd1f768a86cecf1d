#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "ZQLIST.h"
#include "ZQSTRING.h"
#include "processwide.h"

namespace {

TEST(ProcessWide, LocaleIsSetOnceAndAFailedSettingIsRetried) {
    EXPECT_EQ(mySetlocale(LC_ALL, "no_SUCH.locale"), nullptr);
    const char* first = mySetlocale(LC_ALL, "C");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "C");
    EXPECT_STREQ(mySetlocale(LC_ALL, "no_SUCH.locale"), "C") << "later arguments are ignored";
}

TEST(ProcessWide, ConnectRetryCountStartsUnset) {
    EXPECT_EQ(getConnectRetryCount(), -1);
    setConnectRetryCount(3);
    EXPECT_EQ(getConnectRetryCount(), 3);
}

ZQLIST<ZQSTRING> names() {
    ZQLIST<ZQSTRING> list;
    list.append("a");
    list.append("b");
    return list;
}

TEST(ProcessWide, ListsAreReturnedByValue) {
    const ZQLIST<ZQSTRING> list = names();
    ASSERT_EQ(list.entries(), 2u);
    EXPECT_EQ(list[1], ZQSTRING("b"));
}

}  // namespace
