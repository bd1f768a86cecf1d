// The old layout's program rows: read from an old program table that the
// test makes under a second schema on a second connection, written back
// there, and the "not found" of a missing old table.
#include <map>
#include <string>

#include "ControlDatabase.h"
#include "ProgMig.h"
#include "ZQOdbcConnect.h"
#include "progtesting.h"
#include "qmdfailure.h"
#include "queries.h"

namespace {

using progtest::text;

class ProgMigRows : public progtest::ProgramDatabase {
protected:
    void SetUp() override {
        ASSERT_EQ(old.connect(oldConnection), 0);
        ASSERT_EQ(exec("CREATE TABLE " + oldTable() +
                       " (rztid CHAR(10) NOT NULL, updated_by VARCHAR(128), update_ts TIMESTAMP,"
                       " name VARCHAR(80), short_description VARCHAR(254), progParms VARCHAR(80),"
                       " progType VARCHAR(40), funcName VARCHAR(80), userid VARCHAR(128))"),
                  0);
    }
    ZQSTRING oldTable() const { return old.prefix() + ".progfunc"; }
    ZQRC exec(const ZQSTRING& sql) { return oldConnection.executeStmt(sql, 1); }
    // An old row; progType NULL when kind is null. The stamp is written as
    // a bound stamp is, so that the update's comparison with it holds.
    void oldRow(const char* id, const char* rowName, const char* kind, const char* parms) {
        const std::string kindValue = kind ? "'" + std::string(kind) + "'" : "NULL";
        ASSERT_EQ(exec("INSERT INTO " + oldTable() +
                       " VALUES ('" + id + "', 'old', '2020-01-02 03:04:05.000', '" + rowName +
                       "', 'described', '" + parms + "', " + ZQSTRING(kindValue) +
                       ", 'entry', 'runner')"),
                  0);
    }
    // One column of the old row with the id, as text.
    std::string column(const char* id, const char* name) {
        const auto rows = zqtest::queryRows(oldConnection, "SELECT " + ZQSTRING(name) + " FROM " +
                                                               oldTable() + " WHERE rztid = '" +
                                                               id + "'");
        return rows.empty() ? "<none>" : rows[0][0];
    }

    zqtest::ControlDatabase old;  // the second schema
    ZQOdbcConnect oldConnection;
};

TEST_F(ProgMigRows, RowsAreListedFromTheGivenSchemaAndWrittenBackThere) {
    oldRow("M000000001", "first", "PROG_EXE", "a b c");
    ProgMig row;
    ASSERT_EQ(row.listFirst(&oldConnection, old.prefix()), 0);
    EXPECT_TRUE(row.isValid());
    EXPECT_EQ(text(row.getName()), "first");
    EXPECT_EQ(text(row.getProgParms()), "a b c");
    EXPECT_EQ(row.getProgType(), PROG_EXE);
    EXPECT_EQ(text(row.getFuncName()), "entry");
    EXPECT_EQ(text(row.getUserid()), "runner");
    ZQRC rc;
    EXPECT_EQ(row.getBusinessViewAGFN(rc), nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(row.getBusinessViewTRIG(rc), nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(row.getTriggeredBVList()->entries(rc), 0);

    ASSERT_EQ(row.setShortDescription("described (migrated)"), 0);
    ASSERT_EQ(row.update(), 0);
    EXPECT_EQ(column("M000000001", "short_description"), "described (migrated)");
    EXPECT_EQ(column("M000000001", "progType"), "PROG_EXE");  // never written

    // Changed by somebody else since it was read: the update is refused.
    ASSERT_EQ(exec("UPDATE " + oldTable() + " SET update_ts = '2001-01-01 00:00:00'"), 0);
    EXPECT_EQ(row.update(), qmd::kChangedSinceRead);

    EXPECT_EQ(row.listNext(), qmd::kNotFound);
    EXPECT_FALSE(row.isValid());
    EXPECT_EQ(row.update(), qmd::kNotStored);  // the list ended: no row held
    EXPECT_EQ(row.listNext(), qmd::kNoListing);
}

TEST_F(ProgMigRows, EveryRowStartsEmptyWhateverTheRowBeforeHeld) {
    oldRow("M000000001", "first", "PROG_EXE", "p");
    oldRow("M000000002", "second", nullptr, "q");
    oldRow("M000000003", "third", "prog_exe", "r");
    ProgMig row;
    std::map<std::string, ProgramType> kinds;
    ZQRC rc = row.listFirst(&oldConnection, old.prefix());
    for (; rc == 0; rc = row.listNext()) kinds[text(row.getName())] = row.getProgType();
    EXPECT_EQ(rc, qmd::kNotFound);
    // A NULL kind is no kind, not the kind of the row read before it.
    EXPECT_EQ(kinds, (std::map<std::string, ProgramType>{
                         {"first", PROG_EXE}, {"second", PROG_NOTSET}, {"third", PROG_NOTSET}}));
}

TEST_F(ProgMigRows, AnEmptyOrMissingOldTable) {
    ProgMig row;
    ASSERT_EQ(row.listFirst(&oldConnection, old.prefix()), qmd::kNotFound);
    EXPECT_FALSE(row.isValid());
    EXPECT_EQ(row.update(), qmd::kNotStored);

    ASSERT_EQ(exec("DROP TABLE " + oldTable()), 0);
    const ZQRC rc = row.listFirst(&oldConnection, old.prefix());
    EXPECT_NE(rc, 0);
    EXPECT_EQ(rc.GetSecondaryCode(), -204) << progtest::everything(rc);
}

TEST_F(ProgMigRows, RetrieveIdReadsTheConfiguredSchema) {
    ASSERT_EQ(db.exec("CREATE TABLE " + db.table("progfunc") +
                      " (rztid CHAR(10) NOT NULL, updated_by VARCHAR(128), update_ts TIMESTAMP,"
                      " name VARCHAR(80), short_description VARCHAR(254), progParms VARCHAR(80),"
                      " progType VARCHAR(40), funcName VARCHAR(80), userid VARCHAR(128))"),
              0);
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("progfunc") +
                      " VALUES ('C000000001', 'old', '2020-01-02 03:04:05.000', 'configured', '', 'x',"
                      " 'PROG_CMD', '', '')"),
              0);
    ProgMig row;
    DIRId id;
    id.setValue("C000000001");
    ASSERT_EQ(row.retrieveId(id), 0);
    EXPECT_EQ(row.getProgType(), PROG_CMD);
    ASSERT_EQ(row.update(), 0);
    id.setValue("C000000009");
    const ZQRC rc = row.retrieveId(id);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.token(0)), "ProgMig");
    EXPECT_EQ(text(rc.token(1)), "C000000009");
}

TEST(ProgMigKinds, TextsOfTheProgramKinds) {
    EXPECT_EQ(text(ProgMig::ProgramTypeToString(PROG_DLL)), "PROG_DLL");
    EXPECT_EQ(text(ProgMig::ProgramTypeToString(PROG_NOTSET)), "PROG_NOTSET");
    EXPECT_EQ(text(ProgMig::ProgramTypeToString(static_cast<ProgramType>(4))), "None");
    EXPECT_EQ(ProgMig::ProgramTypeFromString("PROG_CMD"), PROG_CMD);
    EXPECT_EQ(ProgMig::ProgramTypeFromString("prog_exe"), PROG_NOTSET);
    EXPECT_EQ(ProgMig::ProgramTypeFromString(""), PROG_NOTSET);
    EXPECT_EQ(ProgMig::ProgramTypeFromString("PROG_NOTSET"), PROG_NOTSET);
}

}  // namespace
