// The entry's stop table, run in the process of the test on a database
// that a first run has filled: one statement of a second run (whose
// statements are the same run after run) is made to answer a chosen code
// through the CLI fault hook, and what the procedure leaves is checked:
// the caller's SQLCODE, whether the unit in progress was committed, and
// whether the final binds ran (the administration interface's package,
// dropped before the run, is bound again).
#include <algorithm>

#include "CatprocTesting.h"
#include "kvtfault.h"
#include "sqlca.h"

extern "C" int catproc(void*, void*, void*, sqlca*);

namespace {

using namespace catproctest;

class CatprocEntryStops : public CatprocDatabase {
protected:
    sqlca runHere(Catalog& c) {
        c.unitOfWork();
        kvtcliSetConnection(c.dbc());
        sqlca ca{};
        EXPECT_EQ(catproc(nullptr, nullptr, nullptr, &ca), 1);
        return ca;
    }
};

TEST_F(CatprocEntryStops, EachStopCodeCommitsOrRollsBackAndBindsOrNotAsTheTableSays) {
    Catalog c(kAlias);
    ASSERT_TRUE(c.connected());
    ASSERT_EQ(runHere(c).sqlcode, 0);
    kvtcliResetRecordedStatements();
    kvtcliRecordStatements(1);
    ASSERT_EQ(runHere(c).sqlcode, 0);
    kvtcliRecordStatements(0);
    const std::vector<std::string> reference = executedTexts();

    struct Case {
        const char* what;
        const char* statement;  // the beginning of the statement that answers the code
        std::string hook;       // SQLSTATE:NATIVE[:info]
        int32_t callerCode;     // the caller's SQLCODE after the run
        bool finalBinds;
        bool kept;              // the caller's table made in the unit before the run stays
    } cases[] = {
        {"-601 in a phase that does not pass it over: success, commit, final binds",
         "CREATE PROCEDURE SYSFUN.get_routine_sar", "42710:-601", 0, true, true},
        {"-454: commit, no final binds", "GRANT SELECT ON SYSJQZ.CHECK_CONSTRAINTS TO PUBLIC", "42723:-454", -454, false,
         true},
        {"-456: commit, no final binds", "GRANT SELECT ON SYSCAT.ATTRIBUTES TO PUBLIC", "42710:-456", -456, false, true},
        {"a warning of a grant: rollback of the second unit, final binds",
         "GRANT SELECT ON SYSJQZ.SYSFUNCTIONS TO PUBLIC", "01602:347:info", 0, true, true},
        {"an error in the first unit: its rollback, no final binds", "create view syscat.attributes", "42704:-204", -204,
         false, false},
        {"an error in the second unit: its rollback, the first unit stays, no final binds",
         "GRANT UPDATE ON SYSSTAT.COLUMNS TO PUBLIC", "42704:-204", -204, false, true},
    };
    int made = 0;
    for (const Case& k : cases) {
        size_t at = 0;
        while (at < reference.size() && !reference[at].starts_with(k.statement)) ++at;
        ASSERT_LT(at, reference.size()) << k.what;
        if (c.rows("SELECT COUNT(*) FROM SYSCAT.PACKAGES WHERE PKGNAME = 'KVTAJGRT'") == "1\n")
            ASSERT_EQ(c.run("DROP PACKAGE NULLID.KVTAJGRT"), 0) << k.what;
        c.commit();
        const std::string table = "KEEP" + std::to_string(++made);
        ASSERT_EQ(c.run("CREATE TABLE " + table + " (A INTEGER)"), 0);
        kvtFaultReset();
        ASSERT_EQ(kvtFaultSet(("cli:" + std::to_string(at + 1) + ":SQLExecDirect:" + k.hook).c_str()), 0);
        const sqlca ca = runHere(c);
        kvtFaultReset();
        EXPECT_EQ(ca.sqlcode, k.callerCode) << k.what;
        EXPECT_EQ(c.rows("SELECT COUNT(*) FROM SYSCAT.PACKAGES WHERE PKGNAME = 'KVTAJGRT'"), k.finalBinds ? "1\n" : "0\n")
            << k.what;
        EXPECT_EQ(c.rows("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABNAME = '" + table + "'"), k.kept ? "1\n" : "0\n")
            << k.what;
        // The failing statement is in the error log with its code.
        std::vector<std::string> statements;
        for (const char* label : {"SQLEVLT_GRANT: ", "SQLESCAT_GRANT: ", "SQLESCAT_SYSFUN_PROC: ", "SQLESCAT_VIEWS: statement "})
            for (const std::string& text : loggedData(label)) statements.push_back(text);
        EXPECT_NE(std::find_if(statements.begin(), statements.end(),
                               [&](const std::string& t) { return t.starts_with(k.statement); }),
                  statements.end())
            << k.what;

    }
}

}  // namespace

namespace {

using namespace catproctest;

class CatprocEntryEnds : public CatprocEntryStops {};

// A COMMIT that fails (the first unit's, then the second's): its sqlca
// reaches the caller and no final bind runs; a ROLLBACK that fails after a
// stop (a piece list's block that cannot be allocated): its sqlca replaces
// the caller's -930.
TEST_F(CatprocEntryEnds, AFailingCommitOrRollbackReplacesTheCallersSqlca) {
    Catalog c(kAlias);
    ASSERT_TRUE(c.connected());
    ASSERT_EQ(runHere(c).sqlcode, 0);
    const auto has = [](const std::vector<std::string>& texts, const std::string& head) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(head); });
    };
    struct Case {
        const char* what;
        const char* hooks;
        bool firstUnitRan, secondUnitRan;
    } cases[] = {
        {"the first COMMIT", "cli:1:SQLEndTran:40003:-30081", true, false},
        {"the second COMMIT", "cli:2:SQLEndTran:40003:-30081", true, true},
        {"the ROLLBACK after a stop", "alloc:1:min=200,cli:1:SQLEndTran:40003:-30081", false, false},
    };
    for (const Case& k : cases) {
        if (c.rows("SELECT COUNT(*) FROM SYSCAT.PACKAGES WHERE PKGNAME = 'KVTAJGRT'") == "1\n")
            ASSERT_EQ(c.run("DROP PACKAGE NULLID.KVTAJGRT"), 0);
        c.commit();
        kvtFaultReset();
        ASSERT_EQ(kvtFaultSet(k.hooks), 0) << k.what;
        kvtcliResetRecordedStatements();
        kvtcliRecordStatements(1);
        const sqlca ca = runHere(c);
        kvtcliRecordStatements(0);
        kvtFaultReset();
        const std::vector<std::string> texts = executedTexts();
        EXPECT_EQ(ca.sqlcode, -30081) << k.what;
        EXPECT_EQ(has(texts, "CREATE VIEW SYSJQZ.CHECK_CONSTRAINTS"), k.firstUnitRan) << k.what;
        EXPECT_EQ(has(texts, "CREATE VIEW SYSJQZ.SQLCOLPRIVILEGES"), k.secondUnitRan) << k.what;
        EXPECT_EQ(c.rows("SELECT COUNT(*) FROM SYSCAT.PACKAGES WHERE PKGNAME = 'KVTAJGRT'"), "0\n") << k.what;
    }
}

}  // namespace
