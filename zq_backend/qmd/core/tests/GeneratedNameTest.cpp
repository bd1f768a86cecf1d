// The one check of the names that generated statements are built from.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "generatedname.h"
#include "qmdfailure.h"

namespace {

// Runs checkGeneratedName and generatedName on literal names, with no database. The first takes a
// name as it stands, plain or already delimited, and answers 0 or kNameRefused; the second writes
// a form for DDL into its last argument and delimits names that the first refuses. Several names
// stand in the tables of both, so a change to the accepted characters touches each.
TEST(GeneratedName, PlainAndProperlyDelimitedNamesPass) {
    for (const std::u16string name :
         {u"CUSTOMER", u"a", u"_x", u"$a", u"#t", u"@u", u"T1_2$#@z", u"\"My Table\"",
          u"\"a\"\"b\"", u"\"x.y\"", u"\"\"\"\"", u"\"a; drop table t --\"", u"\"\u00e9t\u00e9\""})
        EXPECT_EQ(qmd::checkGeneratedName(name, "T::m"), 0) << ZQSTRING(name).toAscii();
}

TEST(GeneratedName, EverythingElseIsRefusedWithItsOwnCode) {
    // The last name gives its length of 5 because a string built from the bare literal would end
    // at the NUL, leaving an unclosed quote that is refused for another reason.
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

// The DDL form: names that pass stay as they are, any other printable name
// is delimited, a name with a control character (or none) is refused.
TEST(GeneratedName, TheDdlFormQuotesWhatItCanAndRefusesTheRest) {
    // Quotes inside a name that does not pass are doubled before the outer pair is added: the four
    // of "a" OR "b" become eight, ten with the pair.
    const std::pair<std::u16string, std::u16string> quoted[] = {
        {u"CUSTOMER", u"CUSTOMER"},        {u"\"My Table\"", u"\"My Table\""},
        {u"a b", u"\"a b\""},              {u"a;drop table x", u"\"a;drop table x\""},
        {u"a\"b", u"\"a\"\"b\""},          {u"\"a\" OR \"b\"", u"\"\"\"a\"\" OR \"\"b\"\"\""},
        {u"1abc", u"\"1abc\""},            {u"\u00e9t\u00e9", u"\"\u00e9t\u00e9\""}};
    for (const auto& [name, form] : quoted) {
        ZQSTRING out;
        EXPECT_EQ(qmd::generatedName(name, "T::m", out), 0) << ZQSTRING(name).toAscii();
        EXPECT_EQ(out, ZQSTRING(form)) << ZQSTRING(name).toAscii();
    }
    for (const std::u16string& name : {std::u16string(), std::u16string(u"a\nb"), std::u16string(u"a\x7f"),
                                      std::u16string(u"a\0b", 3), std::u16string(u"\t")}) {
        // Starts with a value so that a refusal that cleared or half filled it would show.
        ZQSTRING out = "kept";
        EXPECT_EQ(qmd::generatedName(name, "T::m", out), qmd::kNameRefused);
        EXPECT_EQ(out, ZQSTRING("kept"));
    }
}

}  // namespace
