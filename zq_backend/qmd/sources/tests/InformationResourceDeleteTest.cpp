// Deleting a source or target with its tables, the usage check that comes
// first, and whether a security group's steps use its tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Key.h"
#include "controlddl.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::idOf;
using drtest::text;

// Deletes a stored source and counts what is left of it and of what hangs on it. SetUp builds the
// whole graph: two texts, tables S.T1 and S.T2 with columns and keys, an agent site, two security
// groups and a step linked to the source. The tests add further links, call destroyID, isInUse or
// one of the uses methods, and check codes and row counts. The counts are read by SQL, so they do
// not depend on the class under test.
class InformationResourceDelete : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        // The host names this schema alone: the history table may be shared.
        host = text(db.prefix());
        source = placed("SRC", 0, host.c_str(), "SALES");
        source->setLongDescription("about the source");
        source->setSAPLogonParam("sap logon");
        ASSERT_EQ(source->update(), 0);
        for (const char* name : {"S.T1", "S.T2"}) {
            tables.push_back(std::make_unique<DataResource>());
            makeTable(*source, *tables.back(), name);
        }
        const std::pair<int, const char*> columns[] = {{0, "C000000001"}, {0, "C000000002"}, {1, "C000000003"}};
        for (const auto& [t, column] : columns) writeColumn(*tables[t], column);
        // Both keys are named K and differ by the table they belong to. The link from table to key
        // is written by hand, and the id is kept because the Key object goes out of scope.
        for (const auto& t : tables) {
            Key key;
            ASSERT_EQ(key.setName("K"), 0);
            ASSERT_EQ(key.setIRName(t->getIRName()), 0);
            ASSERT_EQ(key.setDRName(t->getName()), 0);
            ASSERT_EQ(key.create(1), 0);
            keys.push_back(idOf(key));
            relate("DR_TO_PrimaryKey_Rel", idOf(*t), keys.back());
        }
        // The member site hides the inherited function of the same name, so the call has to be
        // qualified.
        site = DRDatabase::site("SITE");
        sourceGroup = group("READERS");
        targetGroup = group("WRITERS");
        ASSERT_EQ(source->addAgentSite(site.get()), 0);
        ASSERT_EQ(source->addSourceSecurityGroup(sourceGroup.get()), 0);
        ASSERT_EQ(source->addTargetSecurityGroup(targetGroup.get()), 0);
        writeStep("B000000001", "Development");
        relate("BV_TO_SourceIR", "B000000001", idOf(*source));  // links alone do not keep it
    }
    long long rowsWith(const char* table, const char* column, const std::string& id) {
        return db.number("SELECT count(*) FROM " + db.table(table) + " WHERE " + column + " = '" + ZQSTRING(id) +
                         "'");
    }
    // Looks at both ends, as an object can be the source of one link and the target of another; a
    // row that links an id to itself would count twice.
    long long relationRows(const std::string& id) {
        return rowsWith("relationship", "source_rztid", id) + rowsWith("relationship", "target_rztid", id);
    }
    // Counts in the table that catalogHistoryTable names, which may hold rows of others, so
    // callers compare with a count taken before. Quotes in the tag are doubled for the SQL
    // literal: O'S becomes O''S.
    long long historyRows(const std::string& tag) {
        ZQSTRING history;
        EXPECT_EQ(catalogHistoryTable(db.connection(), db.prefix(), history), 0);
        std::string literal;
        for (char ch : tag) literal += ch == '\'' ? std::string("''") : std::string(1, ch);
        return db.number("SELECT count(*) FROM " + history + " WHERE histype = 2 AND histag = '" +
                         ZQSTRING(literal) + "'");
    }
    std::string sourceTag() { return "TYPE(DATABASE) DBNAME(SALES) SERVER(" + host + ") DBTYPE(1)"; }
    // The tag must match the written one character for character. The table S.T1 appears as
    // TABNAME(T1) and OWNER(S), hence the argument without its schema.
    std::string tableTag(const char* table) {
        return std::string("TYPE(TABLES) TABNAME(") + table + ") OWNER(S) DBNAME(SALES) SERVER(" + host +
               ") DBTYPE(1)";
    }
    // Every row of the source and of what hangs on it.
    long long everything() {
        // A link between the source and a table is counted from either end, so the sum is not a
        // number of rows; it serves to be compared with 0 or with an earlier sum.
        long long n = rowsWith("inforesource", "rztid", idOf(*source)) +
                      rowsWith("rztstrings", "rztid", idOf(*source)) + relationRows(idOf(*source));
        for (const auto& t : tables)
            n += rowsWith("dataresource", "rztid", idOf(*t)) + relationRows(idOf(*t));
        for (const char* c : {"C000000001", "C000000002", "C000000003"}) n += rowsWith("attribute", "rztid", c);
        for (const std::string& k : keys) n += rowsWith("key", "rztid", k);
        return n;
    }
    DIRId sourceId() { return source->getDIRId(); }

    std::string host;
    std::unique_ptr<InformationResource> source;
    std::vector<std::unique_ptr<DataResource>> tables;
    std::vector<std::string> keys;
    std::unique_ptr<AgentSite> site;
    std::unique_ptr<SecurityGroup> sourceGroup, targetGroup;
};

TEST_F(InformationResourceDelete, TheWholeSourceGoesWithItsTablesTextsAndLinks) {
    // Taken before the deletion, which is expected to add one history row for the source and one
    // for either table.
    const long long before[] = {historyRows(sourceTag()), historyRows(tableTag("T1")), historyRows(tableTag("T2"))};
    ASSERT_GT(everything(), 0);
    DIRId doomed = sourceId();
    ASSERT_EQ(InformationResource::destroyID(doomed, 1), 0);
    EXPECT_EQ(everything(), 0);
    EXPECT_EQ(rowsWith("rztstrings", "rztid", idOf(*source)), 0) << "IRLDesc and SAPLogonParm";
    EXPECT_EQ(historyRows(sourceTag()), before[0] + 1);
    EXPECT_EQ(historyRows(tableTag("T1")), before[1] + 1);
    EXPECT_EQ(historyRows(tableTag("T2")), before[2] + 1);
    EXPECT_EQ(rowsWith("securitygroup", "rztid", idOf(*sourceGroup)), 1) << "linked objects stay";
}

TEST_F(InformationResourceDelete, ASourceWithATableThatAStepReadsLosesNothing) {
    // The step reads the second table. If tables were deleted as they are checked, S.T1 would be
    // gone before S.T2 stops the deletion; the unchanged total rules that out.
    relate("BV_TO_Input_DR", "B000000001", idOf(*tables[1]));
    const long long all = everything();
    EXPECT_EQ(source->isInUse(), qmd::kTableRead);
    DIRId doomed = sourceId();
    const ZQRC rc = InformationResource::destroyID(doomed, 1);
    EXPECT_EQ(rc, qmd::kTableRead);
    EXPECT_NE(text(rc.GetComment()).find("InformationResource::destroyId"), std::string::npos);
    EXPECT_EQ(everything(), all);
}

TEST_F(InformationResourceDelete, WithoutTheHistoryTableTheDeletionSucceeds) {
    ZQSTRING history;
    ASSERT_EQ(catalogHistoryTable(db.connection(), db.prefix(), history), 0);
    // Gone for this unit of work only: on PostgreSQL the table is the database's.
    ASSERT_EQ(db.exec("DROP TABLE IF EXISTS " + history), 0);
    DIRId doomed = sourceId();
    EXPECT_EQ(InformationResource::destroyID(doomed, 1), 0);
    EXPECT_EQ(everything(), 0);
    // On PostgreSQL a failed statement makes the later ones of the same transaction fail too, so a
    // CREATE TABLE that works shows that the missing history table did not spoil the transaction.
    // The rollback then brings the dropped table back.
    EXPECT_EQ(db.exec("CREATE TABLE " + db.table("AFTERWARDS") + " (n INTEGER)"), 0) << "the unit of work goes on";
    EXPECT_EQ(db.connection().rollback(), 0);
}

TEST_F(InformationResourceDelete, TheRowAloneGoesWithItsLongDescription) {
    DIRId doomed = sourceId();
    const long long links = relationRows(idOf(*source));
    // With 0 as the second argument the row and its IRLDesc text go, while the tables, the links
    // and the SAPLogonParm text stay.
    ASSERT_EQ(InformationResource::destroyID(doomed, 0), 0);
    EXPECT_EQ(rowsWith("inforesource", "rztid", idOf(*source)), 0);
    // A definition stored later under this id must not inherit the description.
    EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("rztstrings") + " WHERE rztid = '" +
                        ZQSTRING(idOf(*source)) + "' AND name = 'IRLDesc'"),
              0);
    EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("rztstrings") + " WHERE rztid = '" +
                        ZQSTRING(idOf(*source)) + "' AND name = 'SAPLogonParm'"),
              1);
    EXPECT_EQ(relationRows(idOf(*source)), links);
    EXPECT_EQ(rowsWith("dataresource", "rztid", idOf(*tables[0])), 1);
}

TEST_F(InformationResourceDelete, AnUnknownIdOrAnUnstoredDefinitionIsRefused) {
    DIRId unknown(ZQSTRING("Z000000099"));
    const ZQRC rc = InformationResource::destroyID(unknown, 1);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_NE(text(rc.GetComment()).find("InformationResource::destroyId"), std::string::npos);
    InformationResource unstored;
    ASSERT_EQ(unstored.setName("NEW"), 0);
    const ZQRC notStored = unstored.isInUse();
    EXPECT_EQ(notStored, qmd::kNotStored);
    EXPECT_EQ(text(notStored.GetMethodName()), "InformationResource::isInUse");
    EXPECT_EQ(text(notStored.token(1)), "NEW");
}

TEST_F(InformationResourceDelete, AGroupUsesTheSourceWhenOneOfItsStepsReadsOrWritesATable) {
    // One step is linked to both groups, so the answers below differ by the access of the group
    // and by the direction of the table link. The step's own link to the source from SetUp does
    // not count as use: without a table link the answer is 0.
    relate("BV_TO_UpdateSG", "B000000001", idOf(*sourceGroup));
    relate("BV_TO_UpdateSG", "B000000001", idOf(*targetGroup));
    ZQRC rc;
    EXPECT_EQ(source->usesSourceSecurityGroup(rc, sourceGroup.get()), 0);
    EXPECT_EQ(rc, 0);
    relate("BV_TO_Input_DR", "B000000001", idOf(*tables[0]));
    EXPECT_EQ(source->usesSourceSecurityGroup(rc, sourceGroup.get()), 1);
    EXPECT_EQ(source->usesSourceSecurityGroup(rc, targetGroup.get()), 0) << "no source access";
    EXPECT_EQ(source->usesTargetSecurityGroup(rc, targetGroup.get()), 0) << "read, not written";
    relate("BV_TO_Output_DR", "B000000001", idOf(*tables[1]));
    EXPECT_EQ(source->usesTargetSecurityGroup(rc, targetGroup.get()), 1);
    // The answer 0 also stands for failure; rc tells it apart from a plain no.
    EXPECT_EQ(source->usesTargetSecurityGroup(rc, nullptr), 0);
    EXPECT_EQ(rc, qmd::kNullObject);
}

}  // namespace
