// The tag parameter model: parameters, key lists, their comparison, text
// form and copies, and the failure records of the model.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Euit_ParmList.h"
#include "TagFileRun.h"
#include "tagcodes.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Builds parameter lists in memory, without a tag file, and checks their equality, lookup, text
// form and copies, and at the end the function that fills a failure record. Most lists are given
// as name and value pairs, which this helper inserts in order, duplicates included. Nested
// parameters are built by hand and moved into place, because copying keeps only names and values.
Euit_ParmList listOf(const Pairs& pairs) {
    Euit_ParmList list;
    for (const auto& [name, value] : pairs) list.insertElem(name.c_str(), value.c_str());
    return list;
}

TEST(TagParmList, EqualityIgnoresOrderButNotValuesOrCount) {
    const Pairs table = {{"DBNAME", "Sales"}, {"OWNER", "dbo"}, {"TABLES", "orders"}};
    struct Case {
        const char* what;
        Pairs other;
        bool equal;
    };
    const Case cases[] = {
        {"the same order", table, true},
        {"another order", {{"TABLES", "orders"}, {"DBNAME", "Sales"}, {"OWNER", "dbo"}}, true},
        {"one value differs", {{"DBNAME", "Sales"}, {"OWNER", "DBO"}, {"TABLES", "orders"}}, false},
        {"one name differs", {{"DBNAME", "Sales"}, {"owner", "dbo"}, {"TABLES", "orders"}}, false},
        {"one fewer", {{"DBNAME", "Sales"}, {"OWNER", "dbo"}}, false},
        {"one more", {{"DBNAME", "Sales"}, {"OWNER", "dbo"}, {"TABLES", "orders"}, {"X", ""}}, false},
        {"a value with a blank more", {{"DBNAME", "Sales "}, {"OWNER", "dbo"}, {"TABLES", "orders"}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listOf(table) == listOf(c.other), c.equal) << c.what;
        // Compared both ways round: a comparison that only looked for the left side's parameters
        // in the right would accept "one fewer" or "one more" in one direction.
        EXPECT_EQ(listOf(c.other) == listOf(table), c.equal) << c.what;
    }
    EXPECT_TRUE(Euit_ParmList() == Euit_ParmList());
}

// A name that stands twice is matched occurrence by occurrence: a list
// equals its own copy, and not a list that shares only the first value.
TEST(TagParmList, DuplicateNamesCompareOccurrenceByOccurrence) {
    const Euit_ParmList twice = listOf({{"X", "1"}, {"X", "2"}});
    EXPECT_TRUE(twice == Euit_ParmList(twice));
    EXPECT_TRUE(twice == listOf({{"X", "2"}, {"X", "1"}}));
    // Both lists have two entries and share X=1, but the second X on the left has no partner on
    // the right. In the next line it has one, whose value is 2 and not 1.
    EXPECT_FALSE(listOf({{"X", "1"}, {"X", "1"}}) == listOf({{"X", "1"}, {"Y", "2"}}));
    EXPECT_FALSE(listOf({{"X", "1"}, {"X", "1"}}) == twice);
}

TEST(TagParmList, GetValueGivesTheFirstValueOrRaises13233) {
    const Euit_ParmList list = listOf({{"NAME", "a"}, {"NAME", "b"}, {"EMPTY", ""}});
    EXPECT_EQ(list.getValue("NAME"), ZQSTRING("a"));
    // A parameter with an empty value is present: it gives "" and raises nothing, unlike a name
    // that is missing.
    EXPECT_EQ(list.getValue("EMPTY"), ZQSTRING(""));
    // getElem answers a missing name with a null pointer, where getValue raises.
    EXPECT_EQ(list.getElem("name"), nullptr);
    try {
        (void)list.getValue("name");  // names compare exactly
        FAIL() << "no failure raised";
    } catch (const ZQRC& rc) {
        EXPECT_EQ(rc.GetCode(), tagcode::kNoSuchParm);
        EXPECT_EQ(rc.GetDomain(), 11);
        EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("TAGPARMS"));
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("Euit_ParmList::getValue"));
        EXPECT_EQ(rc.token(0), ZQSTRING("name"));
    }
}

TEST(TagParmList, ToStringIsTheKeyListText) {
    EXPECT_EQ(Euit_ParmList().toString(), ZQSTRING(""));
    // A blank follows every parameter, the last one too, which gives the form used inside a key,
    // as in "SOURCEKEY(NAME(abc) )".
    EXPECT_EQ(listOf({{"NAME", "abc"}}).toString(), ZQSTRING("NAME(abc) "));
    EXPECT_EQ(listOf({{"DBNAME", "Sales"}, {"OWNER", "dbo"}, {"TABLES", "orders"}}).toString(),
              ZQSTRING("DBNAME(Sales) OWNER(dbo) TABLES(orders) "));
    Euit_Parm parm(u"NAME");
    // The quotes round the parentheses are part of the value. The text form writes them unchanged,
    // so the parentheses still read as text when it is parsed.
    parm.set_parm_value(u"Sales '('EU')'");
    EXPECT_EQ(parm.toString(), ZQSTRING("NAME(Sales '('EU')') "));
}

TEST(TagParmList, InsertElemTrimsTheNameKeepsTheValueAndAddsDuplicates) {
    Euit_ParmList list;
    // Only the name loses its outer blanks. The second NAME is added beside the first, not put in
    // its place, hence two entries.
    list.insertElem("  NAME ", "  a b  ");
    list.insertElem("NAME", "c");
    ASSERT_EQ(list.entries(), 2u);
    EXPECT_EQ(list[0].get_parm_name(), ZQSTRING("NAME"));
    EXPECT_EQ(list[0].get_parm_value(), ZQSTRING("  a b  "));
    EXPECT_EQ(list.toString(), ZQSTRING("NAME(  a b  ) NAME(c) "));
}

// A copy is the names and values only: a nested key becomes a plain
// parameter with an empty value.
TEST(TagParmList, CopiesKeepNamesAndValuesOnly) {
    Euit_Parm key(u"SOURCEKEY");
    key.set_parm_type(Nested);
    Euit_Parm sub(u"NAME");
    sub.set_parm_value(u"abc");
    key.add_subparm(std::move(sub));
    // Made while key still holds its sub-parameter; key itself is left as it was and is moved into
    // the list below.
    const Euit_Parm copied(key);
    EXPECT_EQ(copied.get_parm_type(), Plain);
    EXPECT_EQ(copied.subparm_count(), 0u);
    EXPECT_EQ(copied.get_parm_value(), ZQSTRING(""));

    Euit_ParmList list;
    // Moved, not copied, so the sub-parameter goes along; the check of list further down still
    // finds SOURCEKEY{NAME(abc)}.
    list.append(std::move(key));
    list.insertElem("TYPE", "X");
    Euit_ParmList other = listOf({{"OLD", "1"}});
    // Assignment drops what the target held, so OLD is gone, and it copies each parameter by the
    // same rule as above. The source keeps its nested key.
    other = list;
    EXPECT_EQ(zqtest::describeParms(other), "SOURCEKEY() TYPE(X)");
    EXPECT_EQ(zqtest::describeParms(list), "SOURCEKEY{NAME(abc)} TYPE(X)");
    const Euit_ParmList& self = other;
    // Assigning a list to itself must change nothing; emptying the target before copying would
    // lose all parameters.
    other = self;
    EXPECT_EQ(zqtest::describeParms(other), "SOURCEKEY() TYPE(X)");
}

TEST(TagParmList, SetRcSetsCodeDomainModuleAndMethodOnly) {
    // Begins with a filled record whose code and domain differ from the new ones, so that both the
    // replaced and the kept fields can be told apart.
    ZQRC rc(5, 77, ZQRC::ODBC);
    rc.SetZQMessage("token");
    (void)rc.SetComment("kept");
    tag_set_rc(rc, tagcode::kNoTagSet, tagcode::kTagsModule, "Euit_Tagfile::readFirst");
    EXPECT_EQ(rc.GetCode(), 13239);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsImport);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("EUITAGS"));
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("Euit_Tagfile::readFirst"));
    // The secondary code, the tokens and the comment survive, so details already put into a record
    // are not lost when it is given its code and place.
    EXPECT_EQ(rc.GetSecondaryCode(), 77);
    EXPECT_EQ(rc.token(0), ZQSTRING("token"));
    EXPECT_EQ(rc.GetComment(), ZQSTRING("kept"));
}

}  // namespace
