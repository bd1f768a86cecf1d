// The creation and grant phases called one by one on a fresh database, in
// the process of the test (the procedure's package bound first), with the
// CLI fault hook answering chosen codes for chosen statements: what each
// member passes over, where it stops, what it leaves in the caller's
// sqlca, and the statements it builds (seen by the CLI's recorder).
#include <algorithm>
#include <cstring>

#include "CatprocTesting.h"
#include "catprocphases.h"
#include "kvtfault.h"
#include "sqla.h"
#include "sqlca.h"

namespace {

using namespace catproctest;
using namespace catalogproc;

class CatprocPhases : public CatprocDatabase {
protected:
    void SetUp() override {
        CatprocDatabase::SetUp();
        m_c = std::make_unique<Catalog>(kAlias);
        ASSERT_TRUE(m_c->connected());
        m_c->unitOfWork();
        char path[512] = {};
        ASSERT_EQ(sqledflt(nullptr, path), 0);
        sqlca ca{};
        sqlabndx((std::string(path) + "\\bnd\\CATPROC.BND").c_str(), nullptr, nullptr, &ca);
        ASSERT_GE(ca.sqlcode, 0);
        m_c->commit();
    }
    void TearDown() override {
        kvtFaultReset();
        m_c.reset();
        CatprocDatabase::TearDown();
    }
    // Runs a phase with a hook on its Nth EXECUTE IMMEDIATE (0: none),
    // recording its statements; answers its result.
    int32_t phase(int32_t (*member)(sqlca&), sqlca& ca, unsigned n = 0, const std::string& hook = "") {
        kvtcliSetConnection(m_c->dbc());
        kvtFaultReset();
        if (n) EXPECT_EQ(kvtFaultSet(("cli:" + std::to_string(n) + ":SQLExecDirect:" + hook).c_str()), 0);
        kvtcliResetRecordedStatements();
        kvtcliRecordStatements(1);
        const int32_t result = member(ca);
        kvtcliRecordStatements(0);
        kvtFaultReset();
        m_texts = executedTexts();
        m_c->commit();
        return result;
    }
    size_t count(const std::string& sql) { return static_cast<size_t>(std::stoul(m_c->rows(sql))); }
    bool sent(const std::string& text) const {
        return std::find(m_texts.begin(), m_texts.end(), text) != m_texts.end();
    }
    std::unique_ptr<Catalog> m_c;
    std::vector<std::string> m_texts;
};

class CatprocViewPhases : public CatprocPhases {};

TEST_F(CatprocViewPhases, TheFixedViewsStopAtTheirFirstFailureAndWarningsPassWhereTolerated) {
    sqlca ca{};
    // The fourth fixed statement fails: no SYSCAT view follows, and the
    // caller's sqlca holds that statement's outcome.
    EXPECT_EQ(phase(sqlescat_views, ca, 4, "42704:-204"), -204);
    EXPECT_EQ(ca.sqlcode, -204);
    EXPECT_EQ(m_texts.size(), 3u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABSCHEMA = 'SYSCAT' AND TYPE = 'V'"), 0u);
    // Again, the fourth answering +347: passed over, every view made.
    EXPECT_EQ(phase(sqlescat_views, ca, 4, "01602:347:info"), 0);
    EXPECT_EQ(m_texts.size(), 105u);
    // Every name the store's own tables do not have is recorded.
    size_t recorded = 0;
    for (const auto& v : catalog_view_table)
        recorded += m_c->rows("SELECT TYPE FROM SYSCAT.TABLES WHERE TABSCHEMA = 'SYSCAT' AND TABNAME = '" +
                              std::string(v.name) + "'") != "T\n";
    EXPECT_EQ(count("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABSCHEMA = 'SYSCAT' AND TYPE = 'V'"), recorded);
    EXPECT_GT(recorded, 0u);
    EXPECT_EQ(m_texts[0], "create view sysjqz.sysdummy1 (jqzreqd) as values (char('Y'))");
    // The standard views pass +347 over too.
    EXPECT_EQ(phase(sqlevlt_views, ca, 1, "01602:347:info"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABSCHEMA = 'SYSJQZ' AND TYPE = 'V' AND DEFINER <> 'SYSJQZ'"),
              20u);
}

TEST_F(CatprocViewPhases, TheStatisticsViewsAndTheFunctionsStopAtAWarning) {
    sqlca ca{};
    EXPECT_EQ(phase(sqlesstat_views, ca, 1, "01602:347:info"), 347);
    EXPECT_EQ(ca.sqlcode, 347);
    EXPECT_EQ(m_texts.size(), 1u);
    EXPECT_EQ(phase(sqlescat_sysfun1, ca, 1, "01602:347:info"), 347);
    EXPECT_EQ(m_texts.size(), 1u);
    // -454 and -456 are passed over: the second run makes what is missing.
    EXPECT_EQ(phase(sqlescat_sysfun1, ca, 2, "42723:-454"), 0);
    EXPECT_EQ(m_texts.size(), 145u);  // the hooked statement never reached the CLI's recorder
    EXPECT_EQ(count("SELECT COUNT(*) FROM SYSCAT.ROUTINES WHERE ROUTINESCHEMA = 'SYSFUN'"), 145u);
    EXPECT_NE(m_texts[0].find("external name 'kvtclifn!CLI_udfABS1'"), std::string::npos) << m_texts[0];
}

TEST_F(CatprocViewPhases, APieceListThatCannotBeAllocatedAnswersMinus930) {
    sqlca ca{};
    kvtFaultReset();
    ASSERT_EQ(kvtFaultSet("alloc:1"), 0);  // the first piece list's block
    kvtcliSetConnection(m_c->dbc());
    const int32_t result = sqlescat_schema_views(ca);
    kvtFaultReset();
    EXPECT_NE(result, 0);
    EXPECT_EQ(ca.sqlcode, -930);
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLESPCT");
}

class CatprocRoutinePhases : public CatprocPhases {};

TEST_F(CatprocRoutinePhases, CreatedRoutinesAreGrantedAndOnlyThey) {
    sqlca ca{};
    // -601 is no code the SYSFUN procedures pass over.
    EXPECT_EQ(phase(sqlescat_sysfun_proc, ca, 1, "42710:-601"), -601);
    EXPECT_EQ(ca.sqlcode, -601);
    // A routine that is there already answers -456: no grant for it.
    ASSERT_EQ(m_c->run("CREATE PROCEDURE SYSPROC.SNAPSHOT_FILEW (IN A SMALLINT) SPECIFIC snapshot_filew "
                       "LANGUAGE C EXTERNAL NAME 'other!entry'"),
              0);
    m_c->commit();
    EXPECT_EQ(phase(sqlescat_sysproc_proc, ca), 0);
    EXPECT_EQ(m_c->rows("SELECT COUNT(*), MIN(EXECUTEAUTH) FROM SYSCAT.ROUTINEAUTH WHERE SCHEMA = 'SYSPROC' AND "
                        "GRANTEE = 'PUBLIC'"),
              "20|G\n");
    EXPECT_EQ(count("SELECT COUNT(*) FROM SYSCAT.ROUTINEAUTH WHERE SPECIFICNAME = 'snapshot_filew'"), 0u);
    EXPECT_TRUE(sent(" GRANT EXECUTE ON SPECIFIC PROCEDURE SYSPROC.drop_stgmgmt_tab TO PUBLIC WITH GRANT OPTION"));
    // The store runs no routines: a CALL of a recorded one is its refusal.
    EXPECT_EQ(m_c->run("CALL SYSPROC.DROP_STORAGEMGMT_TABLES(1)"), -270);
    m_c->commit();
    // A grant that answers a warning ends the phase.
    EXPECT_EQ(phase(sqlescat_sysjqz_proc, ca, 2, "01602:347:info"), 347);
    EXPECT_EQ(m_texts.size(), 2u);  // the first CREATE and its grant
    // The table functions: SNAPSHOT_DBM's two parts formatted as one text.
    EXPECT_EQ(phase(sqlescat_sysproc_func, ca), 0);
    ASSERT_FALSE(m_texts.empty());
    EXPECT_TRUE(m_texts[0].starts_with("CREATE FUNCTION SYSPROC.SNAPSHOT_DBM (partition integer) RETURNS TABLE ("));
    EXPECT_NE(m_texts[0].find(" SPECIFIC SNAPSHOT_DBM EXTERNAL NAME 'kvtdbappext!snapshot_dbm'"), std::string::npos);
}

class CatprocGrants : public CatprocPhases {};

TEST_F(CatprocGrants, ViewsAndRoutinesGetTheirGrantsAndASecondRunChangesNothing) {
    sqlca ca{};
    for (auto member : {sqlevlt_views, sqlescat_views, sqlesstat_views, sqlescat_schema_views}) ASSERT_EQ(phase(member, ca), 0);
    for (const char* sql : {"CREATE FUNCTION F1 (INTEGER) RETURNS INTEGER SPECIFIC F1SPEC LANGUAGE C EXTERNAL NAME 'lib!f1'",
                            "CREATE PROCEDURE P0 (IN A INTEGER) SPECIFIC P0 LANGUAGE C EXTERNAL NAME 'lib!p0'",
                            "CREATE PROCEDURE P1 (IN A INTEGER) SPECIFIC P1 LANGUAGE SQL BEGIN END"})
        ASSERT_EQ(m_c->run(sql), 0) << sql;
    m_c->commit();
    std::string user = m_c->rows("SELECT ROUTINESCHEMA FROM SYSCAT.ROUTINES WHERE SPECIFICNAME = 'F1SPEC'");
    user = user.substr(0, user.find('\n'));
    ASSERT_FALSE(user.empty());
    m_c->commit();  // its read ends, so that the back end can be written past it
    // A method and the package of the SQL procedure P1 with its grantees,
    // as only the engine's own processes write them.
    const std::string syscat = onSqlite() ? "SYSCAT." : "syscat.";
    const std::string u = "'" + user + "'";
    const std::vector<std::string> rows = {
        "INSERT INTO " + syscat + "ROUTINES (ROUTINESCHEMA, SPECIFICNAME, ROUTINENAME, DEFINER, ROUTINETYPE, LANGUAGE, "
            "CREATE_TIME) VALUES (" + u + ", 'M1', 'M1', " + u + ", 'M', 'C', CURRENT_TIMESTAMP)",
        "INSERT INTO " + syscat + "PACKAGEAUTH (GRANTOR, GRANTEE, GRANTEETYPE, PKGSCHEMA, PKGNAME, CONTROLAUTH, BINDAUTH, "
            "EXECUTEAUTH) VALUES ('SYSJQZ', 'USER1', 'U', " + u + ", 'P1', 'N', 'N', 'Y'), ('SYSJQZ', 'GRP1', 'G', " + u +
            ", 'P1', 'N', 'N', 'Y'), ('SYSJQZ', 'PUBLIC', 'G', " + u + ", 'P1', 'N', 'N', 'Y')",
        "INSERT INTO " + syscat + "PACKAGES (PKGSCHEMA, PKGNAME, BOUNDBY, DEFINER, DEFAULT_SCHEMA, VALID, UNIQUE_ID, "
            "TOTAL_SECT, FORMAT, ISOLATION, BLOCKING, CREATE_TIME) VALUES (" + u + ", 'P1', " + u + ", " + u + ", " + u +
            ", 'Y', 'TOKEN001', 0, '0', 'CS', 'U', CURRENT_TIMESTAMP)"};
    ASSERT_TRUE(backendRun(rows));
    kvtcliSetConnection(m_c->dbc());
    EXPECT_EQ(phase(sqlescat_grant, ca), 0);
    EXPECT_EQ(ca.sqlcode, 100);  // the last FETCH of the routine cursor
    const std::string q = "\"" + user + "\".";
    for (const std::string& text : {std::string("GRANT SELECT ON SYSJQZ.CHECK_CONSTRAINTS TO PUBLIC"),
                                    std::string("GRANT SELECT,  UPDATE ON SYSSTAT.COLDIST TO PUBLIC"),
                                    std::string("GRANT UPDATE ON SYSSTAT.COLDIST TO PUBLIC"),
                                    std::string("GRANT SELECT ON SYSJQZ.SYSPROCPARMS TO PUBLIC"),
                                    std::string("GRANT SELECT ON SYSJQZ.SQLTYPEINFO TO PUBLIC"),
                                    "GRANT EXECUTE ON SPECIFIC FUNCTION " + q + "\"F1SPEC\" TO PUBLIC",
                                    "GRANT EXECUTE ON SPECIFIC METHOD " + q + "\"M1\" TO PUBLIC",
                                    "GRANT EXECUTE ON SPECIFIC PROCEDURE " + q + "\"P0\" TO PUBLIC",
                                    "GRANT EXECUTE ON SPECIFIC PROCEDURE " + q + "\"P1\" TO USER USER1",
                                    "GRANT EXECUTE ON SPECIFIC PROCEDURE " + q + "\"P1\" TO GROUP GRP1",
                                    "GRANT EXECUTE ON SPECIFIC PROCEDURE " + q + "\"P1\" TO PUBLIC"})
        EXPECT_TRUE(sent(text)) << text;
    EXPECT_FALSE(sent("GRANT SELECT ON SYSJQZ.SYSDUMMY1 TO PUBLIC"));
    EXPECT_EQ(m_c->rows("SELECT GRANTEE, GRANTEETYPE FROM SYSCAT.ROUTINEAUTH WHERE SPECIFICNAME = 'P1' ORDER BY 1"),
              "GRP1|G\nPUBLIC|G\nUSER1|U\n");
    const std::string before = m_c->rows("SELECT COUNT(*) FROM SYSCAT.TABAUTH") + m_c->rows("SELECT COUNT(*) FROM SYSCAT.ROUTINEAUTH");
    EXPECT_EQ(phase(sqlescat_grant, ca), 0);
    EXPECT_EQ(m_c->rows("SELECT COUNT(*) FROM SYSCAT.TABAUTH") + m_c->rows("SELECT COUNT(*) FROM SYSCAT.ROUTINEAUTH"), before);
}

}  // namespace
