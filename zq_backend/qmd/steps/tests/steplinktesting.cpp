/*
 * Stores program definitions, with a group if asked, and single columns for the tests of a step's
 * links. The caller owns what is returned, while the groups stay with the fixture.
 */
#include "steplinktesting.h"


namespace steptest {

std::unique_ptr<ProgFunc> StepLinkDatabase::definition(const char* programName, int groupType) {
    auto def = std::make_unique<ProgFunc>();
    // Names apart from the program's: two programs may differ in case only.
    EXPECT_EQ(def->setName(("program " + std::to_string(++definitions)).c_str()), 0);
    EXPECT_EQ(def->setProgramName(programName), 0);
    EXPECT_EQ(def->create(true), 0) << programName;
    // 0 stands for no group: the definition is then stored without one.
    if (groupType != 0) {
        auto group = std::make_unique<UDPGrouping>();
        // Numbered by the groups made so far, so the first is "group 0", while program names start
        // at 1.
        EXPECT_EQ(group->setName(("group " + std::to_string(groups.size())).c_str()), 0);
        EXPECT_EQ(group->setGroupType(static_cast<gType>(groupType)), 0);
        EXPECT_EQ(group->create(true), 0);
        EXPECT_EQ(def->setUDPGrouping(group.get()), 0);
        groups.push_back(std::move(group));
    }
    return def;
}

std::unique_ptr<Attribute> StepLinkDatabase::addColumn(DataResource& dr, const char* name) {
    auto a = std::make_unique<Attribute>();
    EXPECT_EQ(a->setName(name), 0);
    EXPECT_EQ(a->setNativeDataType("INTEGER"), 0);
    EXPECT_EQ(a->setODBCDataType("INTEGER"), 0);
    EXPECT_EQ(dr.createAttribute(a.get(), 1), 0) << name;
    return a;
}

}  // namespace steptest
