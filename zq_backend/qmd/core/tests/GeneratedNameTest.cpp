// The one check of the names that generated statements are built from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generatedname.h"
#include "qmdfailure.h"

namespace {

TEST(GeneratedName, PlainAndProperlyDelimitedNamesPass) {
    for (const std::u16string name :
         {u"CUSTOMER", u"a", u"_x", u"$a", u"#t", u"@u", u"T1_2$#@z", u"\"My Table\"",
          u"\"a\"\"b\"", u"\"x.y\"", u"\"\"\"\"", u"\"a; drop table t --\"", u"\"\u00e9t\u00e9\""})
        EXPECT_EQ(qmd::checkGeneratedName(name, "T::m"), 0) << ZQSTRING(name).toAscii();
}

TEST(GeneratedName, EverythingElseIsRefusedWithItsOwnCode) {
    const std::vector<std::u16string> refused = {
        u"", u"1abc", u"a b", u"a;drop table x", u"a.b", u"a-b", u"a'b", u"\u00e9t\u00e9",
        u"\"\"", u"\"", u"\"abc", u"abc\"", u"\"a\"b\"", u"\"a\"\"", u"\"a\" OR \"b\"",
        std::u16string(u"\"a\0b\"", 5)};
    for (const std::u16string& name : refused) {
        const ZQRC rc = qmd::checkGeneratedName(name, "T::m");
        EXPECT_EQ(rc, qmd::kNameRefused) << ZQSTRING(name).toAscii();
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("T::m"));
        EXPECT_EQ(rc.token(0), ZQSTRING(name));
    }
}

}  // namespace
