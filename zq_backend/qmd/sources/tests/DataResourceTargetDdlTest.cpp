// The DDL of a warehouse target: CREATE TABLE, the unique index and the
// ALTER TABLE texts against golden texts, names that no statement can take,
// the edition number, and the ALTER road of the counters.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Attribute.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "commoncontroltables.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

// Builds target tables and compares the SQL generated for them, character by character, with
// expected texts. A test starts with target, which fills ir, dr and columns; primaryKey and
// tableSpaces build on these and must come later. CREATE TABLE takes the columns, the key clause
// and the table spaces. ALTER TABLE goes by two counters of the table: it adds the columns
// numbered above lastColSeqNmCreate and up to lastColSeqNmAlter, and once the ALTER is confirmed
// the first counter catches up with the second.
class DataResourceTargetDdl : public DRDatabase {
protected:
    // A target table "S.T" (or as named) of the sub-kind with columns A
    // (nullable), B (not null) and C, numbered 1 to 3.
    void target(sdbType subKind, const char* qualified = "S.T", int isWarehouse = 1) {
        ir = owner("TGT", IR_DBTYPE_KVT_FAMILY, isWarehouse, subKind);
        makeTable(*ir, dr, qualified);
        for (const char* name : {"A", "B", "C"}) {
            auto a = std::make_unique<Attribute>();
            EXPECT_EQ(a->setName(name), 0);
            EXPECT_EQ(a->setNativeDataType("CHAR"), 0);
            EXPECT_EQ(a->setPrecDigits(10), 0);
            EXPECT_EQ(a->setIsText(1), 0);
            EXPECT_EQ(a->setIsNull(name[0] == 'B' ? 0 : 1), 0);
            // The attribute joins the vector only afterwards, so the size is still 0 for A and the
            // number is 0 + 1.
            EXPECT_EQ(a->setSeqNo(static_cast<int>(columns.size()) + 1), 0);
            // The fixture keeps the attributes beyond this call because primaryKey needs their
            // ids.
            columns.push_back(std::move(a));
        }
        ZQLIST<Attribute*> list;
        for (const auto& c : columns) list.append(c.get());
        ASSERT_EQ(dr.createAttributes(&list), 0);
    }
    // A primary key K over A and B, tied to the table.
    void primaryKey() {
        ASSERT_EQ(key.setName("K"), 0);
        ASSERT_EQ(key.setIRName(dr.getIRName()), 0);
        ASSERT_EQ(key.setDRSchemaName(dr.getSchemaName()), 0);
        ASSERT_EQ(key.setDRTableName(dr.getTableName()), 0);
        ASSERT_EQ(key.create(1), 0);
        // This comes after create, so that the relation row carries the id of the stored key.
        relate("DR_TO_PrimaryKey_Rel", text(dr.getDIRId().toString()), text(key.getDIRId().toString()));
        KeyMap first, second;
        ASSERT_EQ(first.setOrderNo(1), 0);
        ASSERT_EQ(second.setOrderNo(2), 0);
        ZQLIST<KeyMap*> maps;
        maps.append(&first);
        maps.append(&second);
        ZQLIST<DIRId> keyColumns;
        // Maps and column ids are appended in the same order, so that order number 1 goes with A
        // and 2 with B, as the expected clause ( A, B) shows.
        keyColumns.append(columns[0]->getDIRId());
        keyColumns.append(columns[1]->getDIRId());
        ASSERT_EQ(first.createKeyMaps(&key, &maps, &keyColumns, nullptr), 0);
    }
    // The stored table spaces (the index table space has no setter), read back.
    void tableSpaces(const char* data, const char* index) {
        ASSERT_EQ(db.exec("UPDATE " + db.table("dataresource") + " SET KVTTableNameSpace = '" + data +
                          "', KVTTableNameIndex = '" + index + "' WHERE rztid = '" + dr.getDIRId().toString() + "'"),
                  0);
        // The UPDATE changed the row behind the object's back, so dr is loaded again. Whatever a
        // test wants set in the object alone has to be set after this.
        DIRId stored = dr.getDIRId();
        ASSERT_EQ(dr.retrieveId(stored), 0);
    }
    std::string create() {
        ZQRC rc;
        const ZQSTRING stmt = dr.genAutoCreateStmt(rc);
        // This is EXPECT and not ASSERT because a fatal assertion cannot be used in a function
        // that returns a value.
        EXPECT_EQ(rc, 0) << text(rc.GetComment());
        return text(stmt);
    }

    std::unique_ptr<InformationResource> ir;
    DataResource dr;
    PrimaryKey key;
    std::vector<std::unique_ptr<Attribute>> columns;
};

// The comparison is exact, so the double blank before NOT NULL and the blank at the end belong to
// the text.
constexpr const char* kColumns = "A CHAR(10) , B CHAR(10)  NOT NULL , C CHAR(10) ";

TEST_F(DataResourceTargetDdl, CreateTableWithoutKeyOrTableSpaces) {
    target(IR_SDBTYPE_KVTFAMILY);
    EXPECT_EQ(create(), std::string("CREATE TABLE S.T(") + kColumns + ")");
    EXPECT_EQ(text(dr.genUniqueIndexStmt()), "");
}

TEST_F(DataResourceTargetDdl, ATableWithoutSchemaAndItsTableSpaces) {
    target(IR_SDBTYPE_KVTFAMILY, "T");
    // No update follows, and the clause still appears: the statement is made from the object, not
    // from the stored row.
    ASSERT_EQ(dr.setTableSpace("DS"), 0);
    EXPECT_EQ(create(), std::string("CREATE TABLE T(") + kColumns + ") IN DS");
    tableSpaces("DS", "X");
    EXPECT_EQ(text(dr.getKVTTableNameSpace()), "DS INDEX IN X");
    EXPECT_EQ(create(), std::string("CREATE TABLE T(") + kColumns + ") IN DS INDEX IN X");
    // A clause of one character is none.
    tableSpaces("D", "");
    EXPECT_EQ(create(), std::string("CREATE TABLE T(") + kColumns + ")");
}

// create is the part between the last column and the closing parenthesis; uniqueIndex is the whole
// statement, empty where none is generated.
struct KeyCase {
    sdbType subKind;
    const char* create;
    const char* uniqueIndex;
};

class DataResourceTargetDdlKeys : public DataResourceTargetDdl, public testing::WithParamInterface<KeyCase> {};

TEST_P(DataResourceTargetDdlKeys, ThePrimaryKeyClauseAndTheUniqueIndexByOwnerSubKind) {
    target(GetParam().subKind);
    primaryKey();
    tableSpaces("DS", "XS");
    // The flags and the index name are set after tableSpaces, which loads dr afresh from its row.
    ASSERT_EQ(dr.setCreatePrimaryKeyFlag(1), 0);
    ASSERT_EQ(dr.setCreateIndexFlag(1), 0);
    ASSERT_EQ(dr.setPKeyIndexOwner("IO"), 0);
    ASSERT_EQ(dr.setPKeyIndexName("IX1"), 0);
    EXPECT_EQ(create(), std::string("CREATE TABLE S.T(") + kColumns + GetParam().create + ") IN DS INDEX IN XS");
    EXPECT_EQ(text(dr.genUniqueIndexStmt()), GetParam().uniqueIndex);
}

// The flags are the same in all cases, so the sub-kind alone makes the difference.
// IR_SDBTYPE_KYLAR gets an unnamed key and a separate unique index. The other two name the
// constraint, one as S.K with the schema and one as K, and get no index statement.
INSTANTIATE_TEST_SUITE_P(
    BySubKind, DataResourceTargetDdlKeys,
    testing::Values(KeyCase{IR_SDBTYPE_KYLAR, ",  PRIMARY KEY ( A, B)", "CREATE UNIQUE INDEX IO.IX1 ON S.T(A, B)"},
                    KeyCase{IR_SDBTYPE_HUVEKRISC, ",  CONSTRAINT S.K PRIMARY KEY ( A, B)", ""},
                    KeyCase{IR_SDBTYPE_KVTFAMILY, ",  CONSTRAINT K PRIMARY KEY ( A, B)", ""}));

// Names go into the statement as a name: quoted when they are no plain
// name, refused when they hold a control character.
TEST_F(DataResourceTargetDdl, NamesThatWouldEndTheStatementAreQuotedOrRefused) {
    target(IR_SDBTYPE_KVTFAMILY);
    ASSERT_EQ(dr.setTableSpace("D; DROP TABLE X"), 0);
    EXPECT_EQ(create(), std::string("CREATE TABLE S.T(") + kColumns + ") IN \"D; DROP TABLE X\"");
    // A quote inside the name is doubled, so that it cannot end the quoted name early.
    ASSERT_EQ(dr.setTableSpace("A\"B"), 0);
    EXPECT_EQ(create(), std::string("CREATE TABLE S.T(") + kColumns + ") IN \"A\"\"B\"");
    // The setter accepts the line break. The refusal comes when the clause is put together: the
    // statement and the getter both give an empty text, and rc says why.
    ASSERT_EQ(dr.setTableSpace("D\nX"), 0);
    ZQRC rc;
    EXPECT_EQ(text(dr.genAutoCreateStmt(rc)), "");
    EXPECT_EQ(rc, qmd::kNameRefused);
    EXPECT_EQ(text(dr.getKVTTableNameSpace()), "");
}

TEST_F(DataResourceTargetDdl, AlterAddsTheColumnsBetweenTheCounters) {
    target(IR_SDBTYPE_KVTFAMILY);
    // With both counters at 1 there is nothing to add: alterTable gives 0 and the text stops after
    // the table name.
    ASSERT_EQ(dr.setLastColSeqNmCreate(1), 0);
    ASSERT_EQ(dr.setLastColSeqNmAlter(1), 0);
    EXPECT_EQ(dr.alterTable(), 0);
    ZQRC rc;
    EXPECT_EQ(text(dr.getAlterTableStmt(rc)), "ALTER TABLE S.T");
    // Above 1 and up to 2 lies column 2 alone, so B is added while A and C stay out.
    ASSERT_EQ(dr.setLastColSeqNmAlter(2), 0);
    EXPECT_EQ(text(dr.getAlterTableStmt(rc)), "ALTER TABLE S.T  ADD B CHAR(10)  NOT NULL  WITH DEFAULT ");
    // An edition column without an edition row: no number, still success.
    ASSERT_EQ(db.exec("UPDATE " + db.table("attribute") + " SET isEditionCol = 1 WHERE largeName = 'C'"), 0);
    // The range now covers columns 2 and 3. C was marked as edition column in its row only, and dr
    // is not loaded again, yet the mark takes effect below.
    ASSERT_EQ(dr.setLastColSeqNmAlter(3), 0);
    EXPECT_EQ(text(dr.getAlterTableStmt(rc)),
              "ALTER TABLE S.T  ADD B CHAR(10)  NOT NULL  WITH DEFAULT   ADD C CHAR(10)  WITH DEFAULT ");
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(createCommonControlTables(db), 0);
    // The edition row points to this table by targetTableId. Its number 42 then follows the
    // default of C, the edition column, while B gets none.
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("edition") +
                      " (businessview, editionNumber, status, reschedule, retries, targetTableId) VALUES ('bv', 42, 0, 0, 0, '" +
                      dr.getDIRId().toString() + "')"),
              0);
    EXPECT_EQ(text(dr.getAlterTableStmt(rc)),
              "ALTER TABLE S.T  ADD B CHAR(10)  NOT NULL  WITH DEFAULT   ADD C CHAR(10)  WITH DEFAULT  42");
}

TEST_F(DataResourceTargetDdl, NoAlterForAnOwnerOfSubKindFour) {
    target(IR_SDBTYPE_HUVEKCISC, "S.T", 0);
    ZQRC rc;
    // A failed ALTER gives a single blank and not an empty text, so callers have to go by rc.
    EXPECT_EQ(text(dr.getAlterTableStmt(rc)), " ");
    EXPECT_EQ(rc, qmd::kNoAlterForSubtype);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::genAlterStmt");
}

// The parameter is the status of the step that writes the table.
class DataResourceTargetDdlAlterRoad : public DataResourceTargetDdl,
                                       public testing::WithParamInterface<const char*> {};

// The table created by its step, two columns added while the step is in
// Test, the server's ALTER and its confirmation; in Development nothing moves.
TEST_P(DataResourceTargetDdlAlterRoad, ColumnsAddedToACreatedTarget) {
    const bool moves = std::string(GetParam()) == "Test";
    target(IR_SDBTYPE_KVTFAMILY);
    ASSERT_EQ(dr.setCreateTarTab(1), 0);
    ASSERT_EQ(dr.sync_setTableCreated(1), 0);
    // Both counters at 3 say that the columns A to C are in the created table and none is waiting
    // for an ALTER.
    ASSERT_EQ(dr.setLastColSeqNmCreate(3), 0);
    ASSERT_EQ(dr.setLastColSeqNmAlter(3), 0);
    // The argument 1 is needed here: with 0 an update keeps the counters that are stored.
    ASSERT_EQ(dr.sync_update(1), 0);
    writeStep("B000000001", GetParam());
    relate("BV_TO_Output_DR", "B000000001", text(dr.getDIRId().toString()));

    std::vector<std::unique_ptr<Attribute>> added;
    ZQLIST<Attribute*> list;
    for (const char* name : {"D", "E"}) {
        added.push_back(std::make_unique<Attribute>());
        EXPECT_EQ(added.back()->setName(name), 0);
        EXPECT_EQ(added.back()->setNativeDataType("INTEGER"), 0);
        EXPECT_EQ(added.back()->setIsNull(1), 0);
        // The attribute is already in added, so D gets 1 + 3 = 4 and E gets 5, following on from
        // C.
        EXPECT_EQ(added.back()->setSeqNo(static_cast<int>(added.size()) + 3), 0);
        list.append(added.back().get());
    }
    ASSERT_EQ(dr.createAttributes(&list), 0);
    // Storing columns raises the alter counter to the highest number, 5, when the step that
    // outputs the table is in Test. In Development it stays at 3.
    EXPECT_EQ(column(dr, "lastColSeqNmAlter"), moves ? "5" : "3");

    // The server's job reads the table afresh.
    DataResource job;
    DIRId stored = dr.getDIRId();
    ASSERT_EQ(job.sync_retrieveId(stored), 0);
    ZQRC rc;
    ASSERT_NE(job.sync_getInformationResource(rc), nullptr);
    // alterTable compares the counters: 5 over 3 asks for an ALTER, 3 and 3 does not.
    EXPECT_EQ(job.alterTable(), moves ? 1 : 0);
    const std::string alter = text(job.sync_getAlterTableStmt(rc));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(alter, moves ? "ALTER TABLE S.T  ADD D INTEGER WITH DEFAULT   ADD E INTEGER WITH DEFAULT "
                           : "ALTER TABLE S.T");
    // The confirmation brings the create counter up to the alter counter and stores it, from 3 and
    // 5 to 5 and 5. Without it the next job would add D and E a second time.
    job.sync_alterTableSuccessful();
    EXPECT_EQ(column(dr, "lastColSeqNmCreate"), moves ? "5" : "3");
    EXPECT_EQ(column(dr, "lastColSeqNmAlter"), moves ? "5" : "3");
    EXPECT_EQ(job.alterTable(), 0);
}

INSTANTIATE_TEST_SUITE_P(ByStatus, DataResourceTargetDdlAlterRoad, testing::Values("Test", "Development"));

}  // namespace
