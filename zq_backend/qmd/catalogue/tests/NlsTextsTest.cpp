// The message ids of the catalogue's tables against the shipped text
// catalogue msg/kvttklt.msg: every id has a text that fits the field it is
// stored in, and the texts keep apart what the catalogue tells apart. The
// ids come from the tables themselves, not from a list kept here.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "builtingroups.h"
#include "driverprograms.h"
#include "replicationprograms.h"
#include "nlscatalogue.h"
#include "parmlistbuilder.h"
#include "parmlisttesting.h"
#include "systemkeywords.h"

namespace {

using zqtest::TextUse;

std::vector<TextUse> parmListUses() {
    std::vector<TextUse> uses;
    for (const qmd::ParmListTable& t : qmd::builtinParmLists()) {
        for (const qmd::ParmRow& r : cattest::rowsOf(t)) {
            const std::string where = std::string(t.builder) + " order " + std::to_string(r.order);
            const qmd::CatalogueText& d = r.description;
            if (r.name.message) uses.push_back({r.name.message, zqtest::kNameBytes, where + " name"});
            if (d.message) uses.push_back({d.message, zqtest::kDescriptionBytes, where + " description"});
        }
    }
    return uses;
}

std::vector<TextUse> keywordUses() {
    std::vector<TextUse> uses;
    for (const qmd::SystemKeyword& k : qmd::systemKeywords()) {
        uses.push_back({k.name, zqtest::kNameBytes, k.keyword});
        if (k.parent) uses.push_back({k.parentName, zqtest::kNameBytes, k.parent});
    }
    return uses;
}

// The display names of the built-in definitions with message texts: the
// driver's own, the replication programs and the SQL step.
std::vector<int> definitionNames() {
    std::vector<int> ids;
    for (const qmd::DriverProgram& p : qmd::driverPrograms())
        if (p.program.name.message) ids.push_back(p.program.name.message);
    for (const qmd::ReplicationProgram& p : qmd::replicationPrograms())
        ids.push_back(p.program.name.message);
    ids.push_back(45519);
    return ids;
}

// The names of the built-in groups (current, earlier and final), the
// definitions' texts and the default warehouse target's.
std::vector<TextUse> groupAndDefinitionUses() {
    std::vector<TextUse> uses;
    for (const qmd::GroupRule& g : qmd::builtinGroupRules()) {
        const std::string where = "group of type " + std::to_string(g.type);
        for (const qmd::CatalogueText& t : {g.name, g.finalName, g.lookups[0].earlierName,
                                            g.lookups[1].earlierName, g.lookups[2].earlierName})
            if (t.message) uses.push_back({t.message, zqtest::kNameBytes, where});
    }
    std::vector<qmd::BuiltinProgram> programs;
    for (const qmd::DriverProgram& p : qmd::driverPrograms()) programs.push_back(p.program);
    for (const qmd::ReplicationProgram& p : qmd::replicationPrograms())
        programs.push_back(p.program);
    for (const qmd::BuiltinProgram& p : programs) {
        const std::string where = p.programName;
        if (p.name.message) uses.push_back({p.name.message, zqtest::kNameBytes, where});
        if (p.description.message)
            uses.push_back({p.description.message, zqtest::kDescriptionBytes, where});
    }
    uses.push_back({45519, zqtest::kNameBytes, "SQL step name"});
    uses.push_back({45520, zqtest::kDescriptionBytes, "SQL step description"});
    uses.push_back({45300, zqtest::kNameBytes, "default target name"});
    uses.push_back({45301, zqtest::kDescriptionBytes, "default target description"});
    return uses;
}

// The name a row of a list shows: the message's text, or its fixed text.
std::string nameOf(const qmd::ParmRow& r) {
    return r.name.literal ? r.name.literal : zqtest::shippedText(r.name.message);
}

TEST(NlsTexts, EveryIdOfTheTablesHasAFittingText) {
    const std::vector<TextUse> lists = parmListUses();
    const std::vector<TextUse> keywords = keywordUses();
    EXPECT_GT(lists.size(), 300u);  // the tables were read
    EXPECT_EQ(keywords.size(), 63u);
    EXPECT_EQ(zqtest::textsNotFitting(lists), std::vector<std::string>{});
    EXPECT_EQ(zqtest::textsNotFitting(keywords), std::vector<std::string>{});
    EXPECT_EQ(zqtest::textsNotFitting(groupAndDefinitionUses()), std::vector<std::string>{});
}

TEST(NlsTexts, EachNumberHasOneText) {
    EXPECT_EQ(zqtest::numbersGivenTwice(), std::vector<int>{});
}

// Different parameters of one list, and different keywords, have different
// names; only the two order-32 keyword rows share message 45506.
TEST(NlsTexts, NamesWithinAListAreDistinct) {
    for (const qmd::ParmListTable& t : qmd::builtinParmLists()) {
        std::set<std::string> names;
        for (const qmd::ParmRow& r : cattest::rowsOf(t))
            EXPECT_TRUE(names.insert(nameOf(r)).second) << t.builder << " order " << r.order;
    }
    std::map<std::string, int> keywordNames;
    for (const TextUse& u : keywordUses()) ++keywordNames[zqtest::shippedText(u.id)];
    EXPECT_EQ(keywordNames.size(), 62u);
    EXPECT_EQ(keywordNames[zqtest::shippedText(45506)], 2);
}

// Display names of definitions are unique: two programs under one text
// would leave the second a duplicate of the first.
TEST(NlsTexts, DefinitionNamesAreDistinct) {
    std::set<std::string> names = {"Notification Step - EMail"};
    for (int id : definitionNames())
        EXPECT_TRUE(names.insert(zqtest::shippedText(id)).second) << id;
    EXPECT_EQ(names.size(), 32u);
}

// The type-5 program group is renamed to the text of 45532 and found again
// by the text of 45276 on the next run: the two texts are one.
TEST(NlsTexts, TheTypeFiveGroupKeepsItsName) {
    EXPECT_EQ(zqtest::shippedText(45532), zqtest::shippedText(45276));
    EXPECT_NE(zqtest::shippedText(45340), zqtest::shippedText(45276));
}

// Default names are made by appending to these texts, and a process name by
// appending one to a subject's: their edge blanks belong to them.
TEST(NlsTexts, EdgeBlanksSurviveTheFile) {
    for (std::int32_t id : {45490, 45491, 45605}) EXPECT_EQ(zqtest::shippedText(id).back(), ' ') << id;
    EXPECT_EQ(zqtest::shippedText(45305).front(), ' ');
}

}  // namespace
