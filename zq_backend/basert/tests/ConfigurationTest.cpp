// The configuration store against the configuration table of a real control
// database.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <map>
#include <string>

#include "ControlDatabase.h"
#include "targetpaths.h"
#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "configurationtable.h"
#include "sqlerrors.h"
#include "tracelevels.h"
#include "zqcodes.h"

namespace {

ZQConfiguration& config() { return *ZQConfiguration::getInstance(); }

// Makes the configuration table of a database and writes rows into it, each
// time on a connection of its own (connections must not outlive the ODBC
// environment, which the tests free).
class Table {
public:
    // Keeps a reference to the database, which must therefore outlive this object. The index is
    // made along with the table because the duplicate test relies on it to refuse a second row of
    // the same component and name.
    explicit Table(const zqtest::ControlDatabase& db) : db_(db) {
        ZQOdbcConnect c;
        EXPECT_EQ(db.connect(c), 0);
        EXPECT_EQ(createConfigurationTable(c, db.prefix()), 0);
        EXPECT_EQ(createConfigurationIndex(c, db.prefix()), 0);
    }

    ZQRC insert(const std::string& component, const std::string& name, const std::string& type,
                const std::string& text, int number, const std::string& shortName = "") {
        ZQOdbcConnect c;
        EXPECT_EQ(db_.connect(c), 0);
        ZQOdbcCursor cursor;
        cursor.connection = &c;
        // ODBC takes the addresses of bound parameters and reads them only at execution. The
        // texts, their lengths and the number below must therefore stay alive and unmoved until
        // execute has returned.
        std::string values[] = {component, name, type, text, shortName};
        SQLLEN ind[5];
        ZQRC rc = cursor.prepare("INSERT INTO " + db_.prefix() +
                                 ".configuration (component, name, type, value_char, value_int, "
                                 "short_name) VALUES (?, ?, ?, ?, ?, ?)");
        // Parameter 5 is the integer and is bound separately, so the fifth text, the short name,
        // goes to parameter 6.
        const unsigned numbers[] = {1, 2, 3, 4, 6};
        // The first failure ends the loop, skips the remaining steps and is what the caller gets
        // back.
        for (int i = 0; rc == 0 && i < 5; ++i) {
            ind[i] = static_cast<SQLLEN>(values[i].size());
            // The size is one more than the length, so that an empty text is bound with size 1 and
            // not 0.
            rc = cursor.bindParameter(numbers[i], SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                      values[i].size() + 1, 0, values[i].data(), ind[i], &ind[i]);
        }
        SQLINTEGER n = number;
        if (rc == 0)
            rc = cursor.bindParameter(5, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &n, 0,
                                      nullptr);
        if (rc == 0) rc = cursor.execute();
        return rc;
    }

    // value_char of every row by "component/name"; "<null>" for NULL.
    std::map<std::string, std::string> texts() {
        ZQOdbcConnect c;
        EXPECT_EQ(db_.connect(c), 0);
        // Declared after the connection and so destroyed before it; the cursor never outlasts the
        // connection it points to.
        ZQOdbcCursor cursor;
        cursor.connection = &c;
        // A value of 200 characters takes at most 800 bytes in UTF-8, so it fits here whole with
        // its terminator.
        char key[64] = {}, value[1024] = {};
        SQLLEN keyInd = 0, valueInd = 0;
        EXPECT_EQ(cursor.prepare("SELECT component || '/' || name, value_char FROM " +
                                 db_.prefix() + ".configuration"),
                  0);
        EXPECT_EQ(cursor.bindCol(1, SQL_C_CHAR, key, sizeof key, &keyInd), 0);
        EXPECT_EQ(cursor.bindCol(2, SQL_C_CHAR, value, sizeof value, &valueInd), 0);
        std::map<std::string, std::string> rows;
        ZQRC rc;
        while (cursor.fetch(rc) == 1) rows[key] = valueInd == SQL_NULL_DATA ? "<null>" : value;
        // The loop ends at the last row and on a failed fetch alike. Without this check a broken
        // read would look like a shorter table.
        EXPECT_EQ(rc, 0);
        return rows;
    }

private:
    const zqtest::ControlDatabase& db_;
};

// Each test starts from the empty configuration of a new process.
class Configuration : public ::testing::Test {
protected:
    // Three rows for every test: an integer, a text with a short name, and a row whose component
    // has no number of its own. Row counts further down build on these three.
    void SetUp() override {
        ZQConfiguration::resetForTests();
        ASSERT_EQ(table.insert("QMD", "TRACELVL", "N", "", 2), 0);
        ASSERT_EQ(table.insert("RTK", "HOSTNAME", "C", "srv1", 0, "host"), 0);
        ASSERT_EQ(table.insert("Elsewhere", "X", "N", "", 7), 0);
    }
    void TearDown() override { ZQOdbc::free(); }

    ZQRC init(int manualCommit = 1) {
        return ZQConfiguration::init(db.dataSource(), db.prefix(), db.userId(), db.password(),
                                     manualCommit);
    }

    // Order matters: the table's constructor connects to the database, so the database must be
    // constructed first. It is also destroyed last.
    zqtest::ControlDatabase db;
    Table table{db};
};

TEST_F(Configuration, InitLoadsTheTableAndKeepsTheConnectionRows) {
    ASSERT_EQ(init(), 0);
    ZQRC rc;
    EXPECT_EQ(traceLevel(COMP_QMD), 2);
    EXPECT_EQ(ZQConfiguration::getValueInt(COMP_QMD, "TRACELVL", rc), 2);
    EXPECT_EQ(ZQConfiguration::getValueString(COMP_RTK, "HOSTNAME", rc), ZQSTRING("srv1"));
    EXPECT_EQ(ZQConfiguration::getShortName(COMP_RTK, "HOSTNAME", rc), ZQSTRING("host"));
    // The text Elsewhere matches no component, so the row is kept under COMP_NONE instead of being
    // dropped.
    EXPECT_EQ(ZQConfiguration::getValueInt(COMP_NONE, "X", rc), 7);  // unknown component
    EXPECT_EQ(ZQConfiguration::getValueString(COMP_QMD, "dbName", rc), db.dataSource());
    EXPECT_EQ(ZQConfiguration::getValueString(COMP_QMD, "prefix", rc), db.prefix());
    EXPECT_EQ(ZQConfiguration::getValueString(COMP_QMD, "password", rc), db.password());
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ZQConfiguration::getPrefix(), db.prefix());
    // Three rows from the table plus the four connection values handed to init: data source,
    // prefix, user and password.
    EXPECT_EQ(ZQConfiguration::getListAll().entries(), 7u);
}

TEST_F(Configuration, LongestLegalTextsLoadWhole) {
    const std::string name(20, 'N'), shortName(20, 's');
    std::string value(198, 'v');
    // 200 characters but 203 bytes: 198 of one byte, one of two and one of three. A buffer
    // measured in characters would cut the end off.
    value += "\xc3\xa9\xe2\x82\xac";  // 200 characters, the last two not ASCII
    ASSERT_EQ(table.insert("Agent", name, "C", value, 0, shortName), 0);
    ASSERT_EQ(init(), 0);
    ZQRC rc;
    EXPECT_EQ(ZQConfiguration::getValueString(COMP_AGENT, ZQSTRING(name), rc), ZQSTRING(value));
    EXPECT_EQ(ZQConfiguration::getShortName(COMP_AGENT, ZQSTRING(name), rc), ZQSTRING(shortName));
    EXPECT_EQ(rc, 0);
}

TEST_F(Configuration, StoreReplacesTheTableAndNeverWritesThePassword) {
    // Runs with manual commit on and off. The rows are read back over another connection, so store
    // must have committed them itself in both cases.
    for (int manual : {1, 0}) {
        ASSERT_EQ(init(manual), 0);
        ASSERT_EQ(config().setValueString(COMP_LOG, "LOGDIR", "/var/log/zq \xc3\xa4", ""), 0);
        ASSERT_EQ(config().store(), 0) << manual;
        std::map<std::string, std::string> rows = table.texts();
        // Must come before the lookups below: operator[] adds a missing key with an empty text, so
        // a password row that was never stored would pass the next check. The equal counts show
        // that the row is there, with its value left out.
        EXPECT_EQ(rows.size(), ZQConfiguration::getListAll().entries());
        EXPECT_EQ(rows["QMD/password"], "");
        // An empty text is found in every string, so with an empty password the loop below would
        // report each row.
        ASSERT_FALSE(db.password().empty());
        for (const auto& [name, value] : rows)
            EXPECT_EQ(value.find(db.password().toAscii()), std::string::npos) << name;
        EXPECT_EQ(rows["Log/LOGDIR"], "/var/log/zq \xc3\xa4");
        EXPECT_EQ(rows["NONE/X"], "");  // the unknown component is stored under its text
        ZQConfiguration::terminate();
    }
}

TEST_F(Configuration, FailedStoreLeavesTheTableAsItWas) {
    ASSERT_EQ(init(), 0);
    const std::map<std::string, std::string> before = table.texts();
    // 25 characters, while the column takes 20. Memory accepts the name, so the refusal comes from
    // the database in the middle of the store.
    ASSERT_EQ(config().setValueString(COMP_LOG, "A_NAME_LONGER_THAN_TWENTY", "x", ""), 0);
    const ZQRC rc = config().store();
    EXPECT_EQ(rc, 2011);
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlValueTooLong);
    EXPECT_TRUE(rc.GetComment().contains(u"ZQConfiguration::store"));
    // A store replaces all rows, so by the time one is refused the old ones may already be
    // deleted. Equality with the earlier contents shows that the whole replacement was undone.
    EXPECT_EQ(table.texts(), before);
}

TEST_F(Configuration, StoreNewVariableInsertsOneRowFromMemory) {
    ASSERT_EQ(init(), 0);
    ASSERT_EQ(config().setValueInt(COMP_RTK, "PORT", 11001, "p"), 0);
    EXPECT_EQ(config().storeNewVariable(COMP_RTK, "PORT"), 0);
    // A name that memory does not hold is no error here: the call returns 0 and inserts nothing.
    // writeVariable answers the same case with a code.
    EXPECT_EQ(config().storeNewVariable(COMP_RTK, "NOT_IN_MEMORY"), 0);
    const std::map<std::string, std::string> rows = table.texts();
    // The three rows of SetUp and PORT. The connection rows that init put in memory are not
    // written along with it.
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.count("RTK/PORT"), 1u);
    // The table's unique index refuses the same row twice.
    EXPECT_EQ(config().storeNewVariable(COMP_RTK, "PORT").GetSecondaryCode(), kSqlDuplicateKey);
}

TEST_F(Configuration, StoreVariableUpdatesTheValue) {
    ASSERT_EQ(init(), 0);
    ASSERT_EQ(config().setValueString(COMP_RTK, "HOSTNAME", "srv2", "ignored"), 0);
    ASSERT_EQ(config().storeVariable(COMP_RTK, "HOSTNAME"), 0);
    EXPECT_EQ(table.texts()["RTK/HOSTNAME"], "srv2");
    // A row in memory but not in the table: the update finds no row.
    ASSERT_EQ(config().setValueInt(COMP_RTK, "NEW", 1, ""), 0);
    // storeVariable only updates; unlike writeVariable it does not fall back to an insert, so the
    // caller gets the no-data code.
    EXPECT_EQ(config().storeVariable(COMP_RTK, "NEW").GetSecondaryCode(), kSqlNoData);
}

// writeVariable updates a row the table has and inserts one it lacks, and
// leaves both to the caller's unit of work.
TEST_F(Configuration, WriteVariableWritesOneRowWithoutCommitting) {
    ASSERT_EQ(init(), 0);
    // The connection that writeVariable works on. Ending the transaction here decides over both
    // writes together.
    ZQOdbcConnect& shared = ZQOdbc::getEnv()->connections[0];
    const std::map<std::string, std::string> before = table.texts();
    ASSERT_EQ(config().setValueString(COMP_RTK, "HOSTNAME", "srv2", ""), 0);
    ASSERT_EQ(config().setValueString(COMP_QMD, "CONTROLDATABASEID", "MIGRATE", ""), 0);
    // The rollback has to come first: after a commit the table would already hold the new values,
    // and a rollback could no longer be told from a commit. Memory keeps its changed values
    // through the rollback, so the second round writes the same two rows again.
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        ASSERT_EQ(config().writeVariable(COMP_RTK, "HOSTNAME"), 0);
        ASSERT_EQ(config().writeVariable(COMP_QMD, "CONTROLDATABASEID"), 0);
        ASSERT_EQ(commit ? shared.commit() : shared.rollback(), 0);
        // HOSTNAME is already in the table and is updated, while CONTROLDATABASEID is not and is
        // inserted; a commit thus takes the table from three rows to four.
        std::map<std::string, std::string> expected = before;
        if (commit) {
            expected["RTK/HOSTNAME"] = "srv2";
            expected["QMD/CONTROLDATABASEID"] = "MIGRATE";
        }
        EXPECT_EQ(table.texts(), expected);
    }
    const ZQRC missing = config().writeVariable(COMP_RTK, "NOT_IN_MEMORY");
    EXPECT_EQ(missing, zqcode::kConfigNoValue);
}

TEST_F(Configuration, InitAfterTerminateReadsOnlyAnotherDatabase) {
    ASSERT_EQ(init(), 0);
    // Written after the load, so the configuration can know this row only if it reads the table
    // again.
    ASSERT_EQ(table.insert("RTK", "LATER", "N", "", 1), 0);
    ZQConfiguration::terminate();
    ASSERT_EQ(init(), 0);  // the same database: not read again
    ZQRC rc;
    // The -1 shows that the second init kept the rows in memory. Changes made to the table from
    // outside are not picked up by a terminate and init on the same database.
    EXPECT_EQ(ZQConfiguration::getValueInt(COMP_RTK, "LATER", rc), -1);
    ZQConfiguration::terminate();

    zqtest::ControlDatabase other;
    Table otherTable(other);
    ASSERT_EQ(otherTable.insert("RTK", "ONLY_THERE", "N", "", 5), 0);
    ASSERT_EQ(ZQConfiguration::init(other.dataSource(), other.prefix(), other.userId(),
                                    other.password(), 1),
              0);
    rc = ZQRC();
    EXPECT_EQ(ZQConfiguration::getValueInt(COMP_RTK, "ONLY_THERE", rc), 5);
    // The rows of the first database are replaced, not merged: HOSTNAME existed only there and is
    // now unknown.
    EXPECT_EQ(ZQConfiguration::getValueString(COMP_RTK, "HOSTNAME", rc), ZQSTRING());
    EXPECT_EQ(ZQConfiguration::getPrefix(), other.prefix());
    // The second database is a local of this test and is destroyed before TearDown runs, so the
    // configuration is ended while that database still exists.
    ZQConfiguration::terminate();
}

// unixODBC takes its configuration folder from the environment at the
// process's first call: the tests' own folder is named before anything else.
class ConfigurationFailures : public ::testing::Test {
protected:
    void SetUp() override {
        zqtest::odbcFolder();
        ZQConfiguration::resetForTests();
    }
    void TearDown() override { ZQOdbc::free(); }
};

TEST_F(ConfigurationFailures, InitOfAnUnknownDataSourceFails) {
    const ZQRC rc = ZQConfiguration::init("NOSUCHDSN", "RZT", "u", "p", 1);
    EXPECT_EQ(rc, 2009);
    EXPECT_EQ(rc.GetComment(), ZQSTRING("ZQConfiguration::init"));
    // The prefix was passed to init, but a failed connect must not leave it behind as if the
    // configuration were usable.
    EXPECT_TRUE(ZQConfiguration::getPrefix().empty());
}

// The driver of FAKECOMMIT sources fails the first commit of a connection
// only: a store must not take a later commit's success for its own. The
// configuration is not loaded from it, so that the test leaves none loaded.
TEST_F(ConfigurationFailures, StoreNewVariableReportsAFailedCommit) {
    zqtest::addDataSource("FAKECOMMIT1", {{"Driver", ZQ_FAKE_ODBC_DRIVER}});
    ASSERT_EQ(ZQOdbc::getEnv()->connections[0].connect("FAKECOMMIT1", "u", "p", 0), 0);
    // Normally init supplies the prefix. It is not called here, and without this row the store
    // would be refused with 9162 before it reached the commit under test.
    ASSERT_EQ(config().setValueString(COMP_QMD, "prefix", "RZT", ""), 0);
    ASSERT_EQ(config().setValueInt(COMP_RTK, "PORT", 11001, "p"), 0);
    const ZQRC rc = config().storeNewVariable(COMP_RTK, "PORT");
    EXPECT_EQ(rc, zqcode::kOdbcEndTransaction);
    EXPECT_TRUE(rc.GetComment().contains(u"ZQConfiguration::store"));
    // TearDown calls free again, so a second call with nothing left to release has to be harmless.
    ZQOdbc::free();
}

TEST_F(ConfigurationFailures, DatabaseWithoutTheTableIsNotLoaded) {
    // No Table is built on this database, so connecting works and the failure comes from reading
    // the configuration; the comment therefore names load.
    zqtest::ControlDatabase db;
    const ZQRC rc = ZQConfiguration::init(db.dataSource(), db.prefix(), db.userId(),
                                          db.password(), 1);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlObjectNotFound);
    EXPECT_TRUE(rc.GetComment().contains(u"ZQConfiguration::load"));
    // An init that connected but could not load must also leave no prefix, just like one that
    // never connected.
    EXPECT_TRUE(ZQConfiguration::getPrefix().empty());
}

}  // namespace
