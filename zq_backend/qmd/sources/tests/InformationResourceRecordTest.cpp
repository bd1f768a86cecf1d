// The record: its defaults, its computed accessors, its relation
// collections and its instance count (no database).
#include <gtest/gtest.h>

#include "InformationResource.h"
#include "RelationCollectionBase.h"
#include "qmdfailure.h"

namespace {

TEST(InformationResourceRecord, ANewDefinitionHasTheInitialValues) {
    InformationResource ir;
    EXPECT_EQ(ir.getType(), DIRBase::InformationResourceType);
    EXPECT_EQ(ir.getCodePage(), 437);
    EXPECT_EQ(ir.getEncrypted(), 0);
    EXPECT_EQ(ir.isStored(), 0);
    // Both kinds start as NONE. This is the state before any load; a row stored without a subtype
    // gives IR_SDBTYPE_KVTFAMILY instead.
    EXPECT_EQ(ir.getDbType(), IR_DBTYPE_NONE);
    EXPECT_EQ(ir.getSubdbType(), IR_SDBTYPE_NONE);
    EXPECT_EQ(ir.getdefaultRetryCount(), 0);
    EXPECT_TRUE(ir.getPassword().empty());
    EXPECT_TRUE(ir.getODBCConnectStringOld().empty());
    EXPECT_EQ(ir.isNameChanged() + ir.isDbNameChanged() + ir.isHostNameChanged(), 0);
}

TEST(InformationResourceRecord, TheSevenRelationsInConstructionOrder) {
    // The counter is shared by all objects of this kind in the process, so the test compares with
    // the value found at the start and not with fixed numbers.
    const unsigned before = DIRBase::getInstCounter(DIRBase::InformationResourceType);
    {
        InformationResource ir;
        EXPECT_EQ(DIRBase::getInstCounter(DIRBase::InformationResourceType), before + 1);
        struct Relation {
            const char* name;
            int reverse;
            DIRBase::objectType related;
        };
        // The second value is the direction: 0 when the definition is the source side of the link,
        // 1 when it is the target. IR_TO_AgentSite is reversed despite its name, because the site
        // is the source there.
        const Relation relations[] = {
            {"IR_TO_DR_Rel", 0, DIRBase::DataResourceType},
            {"IR_TO_SecGR_Rel", 0, DIRBase::SecurityGroupType},
            {"IR_TO_SecGrTar_Rel", 0, DIRBase::SecurityGroupType},
            {"IR_TO_AgentSite", 1, DIRBase::AgentSiteType},
            {"UDP_TO_IR", 1, DIRBase::ProgFuncType},
            {"BV_TO_SourceIR", 1, DIRBase::BusinessViewType},
            {"BV_TO_TargetIR", 1, DIRBase::BusinessViewType},
        };
        for (const Relation& r : relations) {
            const RelationCollectionBase* c = ir.getCollection(r.name, r.reverse);
            ASSERT_NE(c, nullptr) << r.name;
            EXPECT_EQ(c->getTargetType(), r.related) << r.name;
            EXPECT_EQ(c->isSingleTarget(), 0) << r.name;
        }
        ZQRC rc;
        // The collection itself exists, as the loop has just shown, but the accessor withholds it
        // until the definition is stored.
        EXPECT_EQ(ir.getDataResourceList(rc), nullptr) << "not stored";
        EXPECT_EQ(rc, qmd::kNotStored);
    }
    // The inner block has ended, so the destructor must have taken the instance off the count
    // again.
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::InformationResourceType), before);
}

TEST(InformationResourceRecord, ComputedAccessors) {
    struct Case {
        dbaseType kind;
        const char* delimiter;
        const char* shown;
    };
    // For a flat file, a delimiter that is empty or begins with a blank is shown as a backquote,
    // so " ;" becomes "`" even though a visible character follows. Other kinds return what was
    // set, a blank included.
    for (const Case c : {Case{IR_DBTYPE_FLATFILE, "", "`"}, Case{IR_DBTYPE_FLATFILE, " ", "`"},
                         Case{IR_DBTYPE_FLATFILE, " ;", "`"}, Case{IR_DBTYPE_FLATFILE, ",", ","},
                         Case{IR_DBTYPE_ORACLE, " ", " "}, Case{IR_DBTYPE_ORACLE, "", ""}}) {
        InformationResource ir;
        ASSERT_EQ(ir.setDbType(c.kind), 0);
        ASSERT_EQ(ir.setDefaultDelimiter(c.delimiter), 0);
        EXPECT_EQ(ir.getDefaultDelimiter(), ZQSTRING(c.shown)) << c.kind << " '" << c.delimiter << "'";
    }
    InformationResource ir;
    // Setting 2 reads back as 1, so the getter answers yes or no and does not return the number
    // given. Clearing this flag later leaves the SSL flag at 1.
    ASSERT_EQ(ir.setWebSecureFlag(2), 0);
    ASSERT_EQ(ir.setWebSSLFlag(1), 0);
    EXPECT_EQ(ir.isWebSecureFlag(), 1);
    EXPECT_EQ(ir.isWebSSLFlag(), 1);
    ASSERT_EQ(ir.setWebSecureFlag(0), 0);
    EXPECT_EQ(ir.isWebSecureFlag(), 0);
    EXPECT_EQ(ir.isWebSSLFlag(), 1);
}

}  // namespace
