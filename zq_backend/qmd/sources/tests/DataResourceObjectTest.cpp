// The table definition as an object: its defaults, its twelve relations,
// their rebuilding for a listed row, and the file and creation types (no
// database).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataResource.h"
#include "RelationCollectionBase.h"
#include "ZQConfiguration.h"
#include "bvtypes.h"

namespace {

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// Every enumeration row with a key shows "nls " and its fixed text,
// from a configuration of this test's own.
class DataResourceObject : public testing::Test {
protected:
    void SetUp() override {
        ZQConfiguration::resetForTests();
        enumTable::resetForTests();
        const enumTable* table = enumTable::getInstance();
        for (std::size_t i = 0; i < table->entries(); ++i) {
            const enumElement& e = table->at(i);
            if (e.nlsFlag != 0) {
                ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_QMD, e.symbol, "nls " + e.text, ""), 0);
            }
        }
        enumTable::resetForTests();
    }
    void TearDown() override {
        ZQConfiguration::resetForTests();
        enumTable::resetForTests();
    }
};

TEST_F(DataResourceObject, ANewDefinitionHasTheDefaults) {
    const TimeStamp before;
    DataResource dr;
    EXPECT_EQ(dr.getType(), DIRBase::DataResourceType);
    EXPECT_EQ(dr.getFileRowCount(), 20);
    EXPECT_EQ(text(dr.getDecimalSymbol()), ".");
    EXPECT_EQ(dr.getTypeOfCreation(), DataResource::Manual);
    EXPECT_EQ(dr.getFileType(), DataResource::NotSet);
    ZQRC rc;
    EXPECT_EQ(dr.getHighestStatus(rc), bvenum::Development);
    EXPECT_NE(dr.getCreateTarTab(), 0);
    EXPECT_NE(dr.getGrantToPublic(), 0);
    EXPECT_NE(dr.getAutoGenCreateStmt(), 0);
    EXPECT_EQ(dr.getMaxEditions(), 0);
    EXPECT_EQ(dr.getLastColSeqNmCreate() + dr.getLastColSeqNmAlter(), 0);
    EXPECT_TRUE(dr.getName().empty());
    EXPECT_TRUE(dr.getIRName().empty());
    EXPECT_EQ(dr.isStored() + dr.isNameChanged() + dr.isPersistent(), 0);
    EXPECT_GE(dr.getCreated().get_Stamp(), before.get_Stamp());
    EXPECT_LE(dr.getCreated().get_Stamp(), TimeStamp().get_Stamp());
}

struct Relation {
    const char* name;
    int reverse;
    DIRBase::objectType related;
    int single;
};

// In construction order, as the owner registers them.
const Relation kRelations[] = {
    {"DR_TO_Attr_Rel", 0, DIRBase::AttributeType, 0},
    {"IR_TO_DR_Rel", 1, DIRBase::InformationResourceType, 1},
    {"BV_TO_Input_DR", 1, DIRBase::BusinessViewType, 0},
    {"StarSchema_TO_DR", 1, DIRBase::StarSchemaType, 0},
    {"BV_TO_Output_DR", 1, DIRBase::BusinessViewType, 0},
    {"BV_TO_UDPManagedDR", 1, DIRBase::BusinessViewType, 0},
    {"DR_TO_PrimaryKey_Rel", 0, DIRBase::PrimaryKeyType, 1},
    {"DR_TO_ForeignKey_Rel", 0, DIRBase::ForeignKeyType, 0},
    {"BV_TO_UDPManagedDRC", 1, DIRBase::BusinessViewType, 0},
    {"Process_TO_DR", 1, DIRBase::ProcessType, 0},
    {"DR_TO_Correlation", 0, DIRBase::DRCorrelationType, 0},
    {"BV_TO_Hidden_DR", 1, DIRBase::BusinessViewType, 0},
};

void expectTheTwelveRelations(const DataResource& dr) {
    for (const Relation& r : kRelations) {
        const RelationCollectionBase* c = dr.getCollection(r.name, r.reverse);
        ASSERT_NE(c, nullptr) << r.name;
        EXPECT_EQ(c->getTargetType(), r.related) << r.name;
        EXPECT_EQ(c->isSingleTarget(), r.single) << r.name;
    }
}

TEST_F(DataResourceObject, TheTwelveRelationsAndTheLiveCount) {
    const unsigned before = DIRBase::getInstCounter(DIRBase::DataResourceType);
    {
        DataResource dr;
        EXPECT_EQ(DIRBase::getInstCounter(DIRBase::DataResourceType), before + 1);
        expectTheTwelveRelations(dr);
        EXPECT_EQ(dr.getForeignKeyList(), dr.getCollection("DR_TO_ForeignKey_Rel", 0));
    }
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::DataResourceType), before);
}

// A listed row gets collections of its own, built as the constructor builds
// them: the writing steps stay a collection of many, since a table has any
// number of writers.
TEST_F(DataResourceObject, ANextRowGetsFreshCollectionsBuiltAsNew) {
    DataResource dr;
    dr.resetForNextRow();
    expectTheTwelveRelations(dr);
    EXPECT_EQ(dr.getForeignKeyList(), dr.getCollection("DR_TO_ForeignKey_Rel", 0))
        << "the new collections are the registered ones";
}

TEST_F(DataResourceObject, FileAndCreationTypeTextsBothWays) {
    using DR = DataResource;
    EXPECT_EQ(text(DR::fTypeToString(DR::Comma)), "nls Comma");
    EXPECT_EQ(text(DR::fTypeToString(DR::NotSet)), "NOT SET");
    EXPECT_EQ(DR::fTypeToString(static_cast<DR::fType>(9)), ZQSTRING());
    EXPECT_EQ(DR::fTypeFromString("nls Tab"), DR::Tab);
    EXPECT_EQ(DR::fTypeFromString("Tab"), DR::NotSet) << "the display text, not the fixed one";
    EXPECT_EQ(DR::fTypeFromString("nothing"), DR::NotSet);
    EXPECT_EQ(text(DR::createTypeToString(DR::Warehouse)), "nls Orlek");
    EXPECT_EQ(DR::createTypeToString(static_cast<DR::createType>(0)), ZQSTRING());
    EXPECT_EQ(DR::createTypeFromString("nls Catalog Import"), DR::CatalogImport);
    EXPECT_EQ(DR::createTypeFromString("nothing"), 0);
}

TEST_F(DataResourceObject, FileTypeWalk) {
    DataResource dr;
    std::vector<std::string> walk = {text(dr.listFirstfType())};
    for (int i = 0; i < 5; ++i) walk.push_back(text(dr.listNextfType()));
    EXPECT_EQ(walk, (std::vector<std::string>{"nls Comma", "nls Fixed", "nls Tab", "nls Character", "", ""}));
    EXPECT_EQ(text(dr.listFirstfType()), "nls Comma") << "starts over";
}

}  // namespace
