// The object index: lookup by type and key list in any order, the states
// of its entries, the classes only an object tag set creates, the default
// objects, the spellings of a table's name, and commit.
#include <gtest/gtest.h>

#include <map>

#include "Attribute.h"
#include "DataResource.h"
#include "Euit_List.h"
#include "InformationResource.h"
#include "SecurityGroup.h"
#include "importtesting.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

// Gives an owned copy that EXPECT_EQ can compare and print by its characters.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

// Inserts the pairs in the order given, which lets a test build the same key list in two orders.
Euit_ParmList keys(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    Euit_ParmList list;
    for (const auto& [name, value] : pairs) list.insertElem(ZQSTRING(name), ZQSTRING(value));
    return list;
}

using ImportObjectIndex = ImportTest;

// The order of the parameters must not matter, but which value belongs to which name must.
TEST_F(ImportObjectIndex, KeyListsInAnyOrderFindOneEntry) {
    Euit_List& index = Euit_List::instance();
    const auto ab = keys({{"NAME", "A"}, {"DBNAME", "B"}});
    const auto ba = keys({{"DBNAME", "B"}, {"NAME", "A"}});
    const auto swapped = keys({{"NAME", "B"}, {"DBNAME", "A"}});
    // -1 means that there is no entry. Asking for the state does not create one.
    EXPECT_EQ(index.getState(DIRBase::InformationResourceType, ab), -1);
    // With 1 the entry is made as the object's own tag set would make it and is New. With 0, as
    // for the swapped list below, it is Referenced.
    DIRBase* a = index.get(DIRBase::InformationResourceType, ab, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(index.get(DIRBase::InformationResourceType, ba, 0), a);
    EXPECT_EQ(index.getState(DIRBase::InformationResourceType, ba), Euit_List::New);
    EXPECT_NE(index.get(DIRBase::InformationResourceType, swapped, 0), a);
    EXPECT_EQ(index.getState(DIRBase::InformationResourceType, swapped), Euit_List::Referenced);
    EXPECT_EQ(index.find(DIRBase::SecurityGroupType, ab), nullptr) << "the type is part of the key";
    // The lists ab and ba share one entry and swapped has its own. The search under another type
    // added none.
    EXPECT_EQ(index.entries(), 2u);
}

// The flag leads from New to Present. A second call finds a state it does not accept and throws.
TEST_F(ImportObjectIndex, MarkingStoredTwiceFailsWith13232NamingTheObject) {
    Euit_List& index = Euit_List::instance();
    const auto k = keys({{"NAME", "G1"}});
    auto* group = static_cast<SecurityGroup*>(index.get(DIRBase::SecurityGroupType, k, 1));
    ASSERT_EQ(group->setName("G1"), 0);
    index.setCreatedFlag(DIRBase::SecurityGroupType, k);
    EXPECT_EQ(index.getState(DIRBase::SecurityGroupType, k), Euit_List::Present);
    try {
        index.setCreatedFlag(DIRBase::SecurityGroupType, k);
        ADD_FAILURE();
    } catch (const ZQRC& rc) {
        EXPECT_EQ(rc, tagcode::kNotNewOrExisting);
        EXPECT_EQ(text(rc.GetMethodName()), "Euit_List::setCreatedFlag");
        EXPECT_EQ(text(rc.GetExecutableName()), "EUITLIST");
        EXPECT_EQ(text(rc.token(0)), "G1");
    }
    // The same key list under another type has no entry, and this call must return without
    // throwing.
    index.setCreatedFlag(DIRBase::AgentSiteType, k);  // no entry: nothing
}

// Each class is asked for twice: as a reference, which is refused, and then as an object, which
// succeeds.
TEST_F(ImportObjectIndex, ClassesOnlyAnObjectTagSetCreatesAreNotReferencedFirst) {
    Euit_List& index = Euit_List::instance();
    // One list with the key parameters of all nine classes, so that the loop needs no list per
    // class. None can then fail for a missing parameter instead of the expected reason.
    const auto k = keys({{"KEYID", "1"}, {"NAME", "x"}, {"MAPID", "1"}, {"PRMID", "1"}, {"ATLDIRID", "1"},
                         {"PGMUNKEY", "1"}, {"MAPBVNAM", "s"}, {"MAPSEQNO", "1"}});
    for (auto type : {DIRBase::BVAliasType, DIRBase::MapType, DIRBase::AggreFuncType, DIRBase::AttributeLinkType,
                      DIRBase::ProgParmType, DIRBase::PrimaryKeyType, DIRBase::ForeignKeyType, DIRBase::KeyMapType,
                      DIRBase::DRCorrelationType}) {
        try {
            index.get(type, k, 0);
            ADD_FAILURE() << type;
        } catch (const ZQRC& rc) {
            EXPECT_EQ(rc, tagcode::kDefinedOnlyByObject) << type;
            EXPECT_EQ(text(rc.GetMethodName()), "Euit_List::error1");
        }
        // The state New also shows that the refused reference left no entry behind.
        ASSERT_NE(index.get(type, k, 1), nullptr) << type;
        EXPECT_EQ(index.getState(type, k), Euit_List::New);
    }
    EXPECT_EQ(index.get(DIRBase::BVSecurityType, k, 1), nullptr) << "a type the index does not keep";
}

// The list has a DBNAME but no NAME, so no complete key can be formed, even for an object tag set.
TEST_F(ImportObjectIndex, AMissingKeyParameterFailsWith13233) {
    try {
        Euit_List::instance().get(DIRBase::InformationResourceType, keys({{"DBNAME", "B"}}), 1);
        ADD_FAILURE();
    } catch (const ZQRC& rc) {
        EXPECT_EQ(rc, tagcode::kNoSuchParm);
    }
}

// "-99999" stands for a value that is absent. The group is then found by its default flag,
// whatever its name is.
TEST_F(ImportObjectIndex, TheAbsentValueNamesTheDefaultGroup) {
    SecurityGroup fallback;
    ASSERT_EQ(fallback.setName("Fallback group"), 0);
    ASSERT_EQ(fallback.setZQdefault(1), 0);
    ASSERT_EQ(fallback.create(1), 0);
    DIRBase* found = Euit_List::instance().get(DIRBase::SecurityGroupType, keys({{"NAME", "-99999"}}), 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(text(found->getName()), "Fallback group");
    // Present and not Referenced, because the group was found in the database. The entry is kept
    // under "-99999", not under the group's real name.
    EXPECT_EQ(Euit_List::instance().getState(DIRBase::SecurityGroupType, keys({{"NAME", "-99999"}})),
              Euit_List::Present);
}

// Quotation marks may stand around the owner, the table, both or neither, while the key list names
// the parts without them.
TEST_F(ImportObjectIndex, ATableIsFoundUnderEachSpellingOfItsName) {
    InformationResource source;
    ASSERT_EQ(source.setName("SRC"), 0);
    ASSERT_EQ(source.setDbType(IR_DBTYPE_KVT_FAMILY), 0);
    ASSERT_EQ(source.create(1), 0);
    // Four spellings with an owner and two without. Each has its own number, so a wrong match
    // cannot pass for the right one.
    const char* stored[] = {"O1.T1", "O2.\"T2\"", "\"O3\".T3", "\"O4\".\"T4\"", "T5", "\"T6\""};
    // Maps the stored spelling to the table's id, for the comparison at the end.
    std::map<std::string, std::string> ids;
    for (const char* name : stored) {
        DataResource table;
        ASSERT_EQ(table.setName(name), 0) << name;
        ASSERT_EQ(source.createDataResource(&table), 0) << name;
        ids[name] = text(table.getDIRId().toString());
    }
    const struct {
        const char* owner;
        const char* table;
        const char* found;
    } cases[] = {{"O1", "T1", "O1.T1"}, {"O2", "T2", "O2.\"T2\""}, {"O3", "T3", "\"O3\".T3"},
                 {"O4", "T4", "\"O4\".\"T4\""}, {"", "T5", "T5"}, {"", "T6", "\"T6\""}};
    for (const auto& c : cases) {
        // A table without an owner is asked for with an empty OWNER and not by leaving the
        // parameter out.
        const auto k = keys({{"DBNAME", "SRC"}, {"OWNER", c.owner}, {"TABLES", c.table}});
        DIRBase* found = Euit_List::instance().get(DIRBase::DataResourceType, k, 0);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(Euit_List::instance().getState(DIRBase::DataResourceType, k), Euit_List::Present) << c.found;
        // Compares ids, since the name of the object found would not prove that it is the stored
        // row.
        EXPECT_EQ(text(found->getDIRId().toString()), ids[c.found]) << c.found;
    }
}

// A name holds parentheses, line feeds and tabs in the long-text form, in
// its object's NAME parameter (and a table's DBNAME and TABLES, a column's
// COLUMNS) as in the key lists of the records that name it: both read back
// to the same text, which the object is stored and found under.
TEST_F(ImportObjectIndex, NamesAreReadWithTheirLineFeedsAndTabs) {
    const std::string source = "S '('1')':NL. :TAB. x", tableName = "T:NL. 2", column = "C:TAB. 3";
    const std::string sourceKeys = "NAME(" + source + ") DBNAME(DB)";
    // In a table's key list DBNAME holds the name of the source, not its database name "DB" as in
    // sourceKeys.
    const std::string tableKeys = "DBNAME(" + source + ") OWNER(dbo) TABLES(" + tableName + ")";
    // Each name appears both in an object and in a relation. If the two were decoded differently,
    // the relation would miss its object.
    ASSERT_EQ(import(tagFile({object("DATABASE", {"NAME(" + source + ")", "DBNAME(DB)", "DBTYPE(1)"}),
                              object("TABLES", {"DBNAME(" + source + ")", "OWNER(dbo)", "TABLES(" + tableName + ")"}),
                              relation("DATABASE", sourceKeys, "TABLES", tableKeys),
                              object("COLUMN", {"DBNAME(" + source + ")", "OWNER(dbo)", "TABLES(" + tableName + ")",
                                                "COLUMNS(" + column + ")", "NAME(" + column + ")", "DATATYPE(INTEGER)",
                                                "NATIVEDT(INTEGER)", "POSNO(1)"}),
                              relation("TABLES", tableKeys, "COLUMN", tableKeys + " COLUMNS(" + column + ")")})),
              0)
        << importLog();
    InformationResource stored;
    // ":NL. :TAB. x" has become a line feed, a tab and "x", without the blanks that end the
    // escapes.
    ASSERT_EQ(stored.retrieve("S (1)\n\tx"), 0);
    DataResource found;
    ASSERT_EQ(found.retrieve("S (1)\n\tx", "dbo.T\n2"), 0);
    EXPECT_EQ(text(found.getTableName()), "T\n2");
    // Together with the count for the column below, this shows that the relations reached the same
    // objects and made no second ones.
    EXPECT_EQ(number("SELECT count(*) FROM " + table("relationship") + " WHERE relation_name = 'IR_TO_DR_Rel'"), 1);
    Attribute attribute;
    EXPECT_EQ(found.retrieveAttribute("C\t3", &attribute), 0);
    EXPECT_EQ(number("SELECT count(*) FROM " + table("relationship") + " WHERE relation_name = 'DR_TO_Attr_Rel'"), 1);
}

// The group is created by hand and then flagged, which is the state in which the index expects to
// find a stored object at commit.
TEST_F(ImportObjectIndex, CommitValidatesCommitsAndMarksEveryEntryCommitted) {
    Euit_List& index = Euit_List::instance();
    const auto k = keys({{"NAME", "G1"}});
    auto* group = static_cast<SecurityGroup*>(index.get(DIRBase::SecurityGroupType, k, 1));
    ASSERT_EQ(group->setName("G1"), 0);
    ASSERT_EQ(group->create(1), 0);
    index.setCreatedFlag(DIRBase::SecurityGroupType, k);
    EXPECT_EQ(index.commit(), 0);
    EXPECT_EQ(index.getState(DIRBase::SecurityGroupType, k), Euit_List::Committed);
    // A rollback after the commit has nothing left to undo. If the row is still there, the index
    // really committed the connection and did not merely change its states.
    ASSERT_EQ(db.connection().rollback(), 0);
    EXPECT_EQ(number("SELECT count(*) FROM " + table("securitygroup") + " WHERE name = 'G1'"), 1);
    EXPECT_EQ(index.commit(), 0) << "nothing left to validate still commits";
}

}  // namespace
