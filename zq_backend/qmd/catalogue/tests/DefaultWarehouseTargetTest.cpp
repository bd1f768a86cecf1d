// createDefaultIR: the warehouse target of a new control database, its
// password enciphered, linked to the defaults that exist; a second call and
// a value over its limit write nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "InformationResource.h"
#include "SecurityGroup.h"
#include "cataloguetesting.h"
#include "defaulttarget.h"
#include "irtesting.h"

namespace {

using cattest::shipped;

using Rows = std::vector<std::string>;

class DefaultWarehouseTarget : public irtest::IRDatabase {
protected:
    // The persistence base's test classes claim the kind of agent sites.
    void SetUp() override { ASSERT_TRUE(DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType)); }

    // The target as the set-up program asks for it; the connection and the
    // prefix are not the control database's.
    ZQRC createTarget(const ZQSTRING& password = u"s\u00e9cret") {
        return createDefaultIR(nullptr, "NOT.THE.PREFIX", "WAREHOUSE", "whadmin", password,
                               "warehouse.example");
    }
    std::unique_ptr<SecurityGroup> defaultGroup() {
        auto g = std::make_unique<SecurityGroup>();
        EXPECT_EQ(g->setName("default group"), 0);
        EXPECT_EQ(g->setZQdefault(1), 0);
        EXPECT_EQ(g->create(1), 0);
        return g;
    }
    std::unique_ptr<InformationResource> target() {
        auto ir = std::make_unique<InformationResource>();
        EXPECT_EQ(ir->retrieve(ZQSTRING(shipped(45300))), 0);
        return ir;
    }
    Rows everything() { return cattest::storedRows(db, {"inforesource", "relationship"}); }
    long long count(const char* table) {
        return db.number("SELECT count(*) FROM " + db.table(table));
    }
    long long links(const char* relation) {
        return db.number("SELECT count(*) FROM " + db.table("relationship") +
                         " WHERE relation_name = '" + relation + "'");
    }
};

TEST_F(DefaultWarehouseTarget, TheTargetIsLinkedToBothDefaults) {
    const std::unique_ptr<AgentSite> site = cattest::defaultSite();
    const std::unique_ptr<SecurityGroup> group = defaultGroup();
    ASSERT_EQ(createTarget(), 0);
    const std::unique_ptr<InformationResource> ir = target();
    EXPECT_EQ(ir->getShortDescription().toAscii(), shipped(45301));
    EXPECT_EQ(ir->getDbName().toAscii(), "WAREHOUSE");
    EXPECT_EQ(ir->getDbType(), IR_DBTYPE_KVT_FAMILY);
    EXPECT_EQ(ir->getSubdbType(), IR_SDBTYPE_NT);
    EXPECT_EQ(ir->getUserId().toAscii(), "whadmin");
    EXPECT_EQ(ir->getPassword(), ZQSTRING(u"s\u00e9cret"));
    EXPECT_EQ(ir->getisWarehouse(), 1);
    EXPECT_EQ(ir->getHostName().toAscii(), "warehouse.example");
    EXPECT_EQ(storedBytes("BinaryPassword", shipped(45300)), irtest::storedForm(u"s\u00e9cret"));
    EXPECT_EQ(storedText("password", shipped(45300)), "");  // never in clear
    EXPECT_EQ(cattest::linked(db, "IR_TO_AgentSite", *ir, *site), 1);
    EXPECT_EQ(cattest::linked(db, "IR_TO_SecGrTar_Rel", *ir, *group), 1);
    EXPECT_EQ(count("relationship"), 2);
}

// A target of the name exists: success, and no row or relation changes.
TEST_F(DefaultWarehouseTarget, ASecondCallChangesNoRow) {
    const std::unique_ptr<AgentSite> site = cattest::defaultSite();
    const std::unique_ptr<SecurityGroup> group = defaultGroup();
    ASSERT_EQ(createTarget(), 0);
    const Rows first = everything();
    ASSERT_EQ(createDefaultIR(nullptr, "", "OTHER", "other", "pw", "other.host"), 0);
    EXPECT_EQ(everything(), first);
}

// Only the defaults that exist are linked.
TEST_F(DefaultWarehouseTarget, OnlyExistingDefaultsAreLinked) {
    struct Case {
        bool site;
        bool group;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(std::to_string(c.site) + " site, " + std::to_string(c.group) + " group");
        for (const char* table : {"relationship", "inforesource", "agentsite", "securitygroup"})
            ASSERT_EQ(db.exec("DELETE FROM " + db.table(table)), 0);
        const std::unique_ptr<AgentSite> site = c.site ? cattest::defaultSite() : nullptr;
        const std::unique_ptr<SecurityGroup> group = c.group ? defaultGroup() : nullptr;
        ASSERT_EQ(createTarget(), 0);
        const std::unique_ptr<InformationResource> ir = target();
        EXPECT_EQ(links("IR_TO_AgentSite"), c.site ? 1 : 0);
        EXPECT_EQ(links("IR_TO_SecGrTar_Rel"), c.group ? 1 : 0);
        EXPECT_EQ(count("relationship"), (c.site ? 1 : 0) + (c.group ? 1 : 0));
    }
}

// A 14-character password is taken; 15 characters give 3110 and nothing is written.
TEST_F(DefaultWarehouseTarget, APasswordOverFourteenCharactersWritesNothing) {
    const std::unique_ptr<AgentSite> site = cattest::defaultSite();
    const ZQRC rc = createTarget(std::string(15, 'p'));
    EXPECT_EQ(rc.GetCode(), 3110);
    EXPECT_EQ(count("inforesource"), 0);
    EXPECT_EQ(count("relationship"), 0);
    ASSERT_EQ(createTarget(std::string(14, 'p')), 0);
    EXPECT_EQ(target()->getPassword(), ZQSTRING(std::string(14, 'p')));
}

}  // namespace
