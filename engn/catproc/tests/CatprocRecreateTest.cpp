// The view migration, in the process of the test on a connection of its
// own (automatic commit off, as the engine runs the procedure): chains and
// a diamond of user views re-created depth first in their order, an
// inoperative view made valid again, one whose table is gone warned about
// and left as it is.
#include <algorithm>

#include "CatprocTesting.h"
#include "kvtfault.h"
#include "sqlca.h"

extern "C" int catproc(void*, void*, void*, sqlca*);

namespace {

using namespace catproctest;

class CatprocRecreate : public CatprocDatabase {
protected:
    // Runs the procedure on the thread's current connection `c`.
    sqlca runHere(Catalog& c) {
        c.unitOfWork();
        kvtcliSetConnection(c.dbc());  // the engine runs it on the connection it is in
        sqlca ca{};
        EXPECT_EQ(catproc(nullptr, nullptr, nullptr, &ca), 1);
        return ca;
    }
    // The views named by the RECREATE statements the procedure sent.
    static std::vector<std::string> recreated(const std::vector<std::string>& texts) {
        std::vector<std::string> out;
        for (const std::string& t : texts)
            if (t.starts_with("RECREATE VIEW ")) {
                const size_t dot = t.find("\".\"");
                out.push_back(t.substr(dot + 3, t.find('"', dot + 3) - dot - 3));
            }
        return out;
    }
};

TEST_F(CatprocRecreate, ChainsAndADiamondAreRecreatedDepthFirstInTheirOrder) {
    Catalog setup(kAlias);
    ASSERT_TRUE(setup.connected());
    for (const char* sql : {"CREATE TABLE T (A INTEGER)", "CREATE VIEW A AS SELECT A FROM T", "CREATE VIEW B AS SELECT A FROM A",
                            "CREATE VIEW C AS SELECT A FROM B", "CREATE VIEW D AS SELECT A FROM T",
                            "CREATE VIEW E AS SELECT A FROM D", "CREATE VIEW F AS SELECT A FROM D",
                            "CREATE VIEW G AS SELECT E.A FROM E, F WHERE E.A = F.A"})
        ASSERT_EQ(setup.run(sql), 0) << sql;
    kvtcliResetRecordedStatements();
    kvtcliRecordStatements(1);
    const sqlca ca = runHere(setup);
    kvtcliRecordStatements(0);
    EXPECT_EQ(ca.sqlcode, 0);
    // A, then its dependents depth first; a view's dependents from the
    // last fetched to the first, each followed by its own.
    const std::vector<std::string> expected = {"A", "B", "C", "B", "C", "C", "D", "F", "G", "E", "G",
                                               "E", "G", "F", "G", "G"};
    EXPECT_EQ(recreated(executedTexts()), expected);
    EXPECT_EQ(setup.rows("SELECT COUNT(*) FROM G"), "0\n");
    EXPECT_EQ(setup.rows("SELECT COUNT(*) FROM SYSCAT.VIEWS WHERE VALID <> 'Y'"), "0\n");
}

TEST_F(CatprocRecreate, AnInoperativeViewComesBackAndOneWithoutItsTableIsWarnedAbout) {
    Catalog setup(kAlias);
    ASSERT_TRUE(setup.connected());
    for (const char* sql : {"CREATE TABLE T2 (A INTEGER)", "CREATE VIEW V2 AS SELECT A FROM T2", "DROP TABLE T2",
                            "CREATE TABLE T2 (A INTEGER)", "CREATE TABLE T3 (A INTEGER)",
                            "CREATE VIEW V3 AS SELECT A FROM T3", "DROP TABLE T3"})
        ASSERT_EQ(setup.run(sql), 0) << sql;
    const std::string user = setup.rows("SELECT VIEWSCHEMA FROM SYSCAT.VIEWS WHERE VIEWNAME = 'V2'");
    ASSERT_EQ(setup.rows("SELECT VIEWNAME, VALID FROM SYSCAT.VIEWS WHERE VIEWNAME IN ('V2', 'V3') ORDER BY 1"), "V2|X\nV3|X\n");
    const sqlca ca = runHere(setup);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(setup.rows("SELECT VIEWNAME, VALID FROM SYSCAT.VIEWS WHERE VIEWNAME IN ('V2', 'V3') ORDER BY 1"), "V2|Y\nV3|X\n");
    EXPECT_EQ(setup.run("INSERT INTO T2 VALUES (7)"), 0);
    EXPECT_EQ(setup.rows("SELECT A FROM V2"), "7\n");
    const std::string schema = user.substr(0, user.find('\n'));
    EXPECT_EQ(loggedData("Migration Warning: "),
              std::vector<std::string>{"\"" + schema + "\".\"V3\" cannot be migrated and should not be used."})
        << diagnosticLog();
}

TEST_F(CatprocRecreate, Minus270With98EndsTheWalkQuietlyAndMinus964StopsThePhaseAtTheTopOnly) {
    Catalog c(kAlias);
    ASSERT_TRUE(c.connected());
    for (const char* sql : {"CREATE TABLE T (A INTEGER)", "CREATE VIEW A AS SELECT A FROM T", "CREATE VIEW B AS SELECT A FROM A",
                            "CREATE VIEW C AS SELECT A FROM B"})
        ASSERT_EQ(c.run(sql), 0) << sql;
    ASSERT_EQ(runHere(c).sqlcode, 0);
    kvtcliResetRecordedStatements();
    kvtcliRecordStatements(1);
    ASSERT_EQ(runHere(c).sqlcode, 0);
    kvtcliRecordStatements(0);
    const std::vector<std::string> reference = executedTexts();
    std::vector<size_t> at;  // where the RECREATE statements stand among the run's
    for (size_t i = 0; i < reference.size(); ++i)
        if (reference[i].starts_with("RECREATE VIEW ")) at.push_back(i);
    ASSERT_EQ(recreated(reference), (std::vector<std::string>{"A", "B", "C", "B", "C", "C"}));
    struct Case {
        const char* what;
        size_t recreate;  // which RECREATE answers
        const char* hook;
        int32_t callerCode;
        std::vector<std::string> after;  // the RECREATEs that ran
    } cases[] = {
        {"-270 98 at the top: no view re-created after it", 0, "42997:-270:98", 0, {}},
        {"-270 98 below: that descent ends, the walk goes on", 1, "42997:-270:98", 0, {"A", "B", "C", "C"}},
        {"-270 with other tokens: a migration warning", 0, "42997:-270:12", 0, {"B", "C", "C"}},
        {"-964 at the top: the procedure stops", 0, "57011:-964", -964, {}},
        {"-912 below: logged by its parent", 1, "40001:-912", 0, {"A", "B", "C", "C"}},
    };
    for (const Case& k : cases) {
        kvtFaultReset();
        ASSERT_EQ(kvtFaultSet(("cli:" + std::to_string(at[k.recreate] + 1) + ":SQLExecDirect:" + k.hook).c_str()), 0);
        kvtcliResetRecordedStatements();
        kvtcliRecordStatements(1);
        const sqlca ca = runHere(c);
        kvtcliRecordStatements(0);
        kvtFaultReset();
        EXPECT_EQ(ca.sqlcode, k.callerCode) << k.what;
        EXPECT_EQ(recreated(executedTexts()), k.after) << k.what;
    }
}

}  // namespace
