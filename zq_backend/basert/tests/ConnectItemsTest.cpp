// The connect-string item reader as ODBC writes items: braced values with
// ";" and "}}", password keywords in any case at an item's start, malformed
// text kept as it stands; and the fuzzer's corpus replayed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "connectitems.h"
#include "connectitemscheck.h"
#include "targetpaths.h"

namespace {

// Each row holds the given text, what withoutPasswords leaves and what maskedPasswords leaves. In
// the first row "}}" is a brace inside the value, so the item runs on to the single "}" and goes
// as one, both inner semicolons included. The mask is five x's whatever the value's length, and
// the key keeps its spelling and blanks. A brace that is never closed takes the rest of the text
// with it, so nothing is left of "PWD={open;DSN=x".
TEST(ConnectItems, PasswordItemsAreCutAndMaskedWholeAndNothingElse) {
    const struct {
        const char* given;
        const char* cut;
        const char* masked;
    } cases[] = {
        {"DSN=x;PWD={s3cr;et}};x};UID=u", "DSN=x;UID=u", "DSN=x;PWD=xxxxx;UID=u"},
        {"Pwd=a;PASSWORD=b;passwd=c", "", "Pwd=xxxxx;PASSWORD=xxxxx;passwd=xxxxx"},
        {"DSN=d; pwd = x ;UID=u", "DSN=d;UID=u", "DSN=d; pwd =xxxxx;UID=u"},
        {"DSN=x;XPWD=abc;UID=u", "DSN=x;XPWD=abc;UID=u", "DSN=x;XPWD=abc;UID=u"},
        {"PWD={a}tail;DSN=d", "DSN=d", "PWD=xxxxx;DSN=d"},
        {"PWD={open;DSN=x", "", "PWD=xxxxx"},
        {"junk;PWD=;=v", "junk;=v", "junk;PWD=xxxxx;=v"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withoutPasswords(c.given).toAscii(), c.cut) << c.given;
        EXPECT_EQ(maskedPasswords(c.given).toAscii(), c.masked) << c.given;
    }
}

TEST(ConnectItems, ABracedValueIsReadWithoutItsBraces) {
    // The semicolon inside the braces does not split the item, which makes three items and not
    // four.
    const std::vector<ConnectItem> items = connectItems(u"DSN=a;PWD={x;y}}z};UID=u");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].key, u"PWD");
    EXPECT_EQ(items[1].value, u"x;y}z");
    EXPECT_EQ(items[2].value, u"u");
}

TEST(FuzzConnectItemsCorpus, EveryInputKeepsTheReadersProperties) {
    // Both counts guard against an empty pass: a folder without inputs, or inputs without a
    // password item, would otherwise succeed having checked nothing.
    std::size_t inputs = 0;
    int passwords = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZQ_CONNECTITEMS_CORPUS)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
        const ConnectItemsCheck result = checkConnectItemsInput(data.data(), data.size());
        EXPECT_EQ(result.failure, "") << entry.path();
        passwords += result.passwordItems;
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
    EXPECT_GT(passwords, 0);
}

}  // namespace
