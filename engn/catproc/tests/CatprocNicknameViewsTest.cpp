// The views over nicknames: a nickname (a type-'N' row of the tables
// catalog, written past the store as only the federated engine writes
// one) with a view over it is re-created with RESOLVE CONSERVATIVE
// CASCADED, and the access mode of the tables catalog's 'V' rows becomes
// 'F' through the one catalog update, between the RDS set and unset calls;
// a database without nicknames gets no update.
#include "CatprocTesting.h"
#include "sqlca.h"

extern "C" int catproc(void*, void*, void*, sqlca*);

namespace {

using namespace catproctest;

class CatprocNicknameViews : public CatprocDatabase {
protected:
    sqlca runHere(Catalog& c) {
        c.unitOfWork();
        kvtcliSetConnection(c.dbc());  // the engine runs it on the connection it is in
        sqlca ca{};
        EXPECT_EQ(catproc(nullptr, nullptr, nullptr, &ca), 1);
        return ca;
    }
    static size_t countStarting(const std::vector<std::string>& texts, const std::string& head) {
        size_t n = 0;
        for (const std::string& t : texts) n += t.starts_with(head);
        return n;
    }
};

TEST_F(CatprocNicknameViews, AViewOverANicknameIsRecreatedAndTheAccessModeUpdated) {
    Catalog setup(kAlias);
    ASSERT_TRUE(setup.connected());
    ASSERT_EQ(setup.run("CREATE TABLE NICK1 (A INTEGER)"), 0);
    ASSERT_EQ(setup.run("CREATE VIEW NV AS SELECT A FROM NICK1"), 0);
    const std::string schema = setup.rows("SELECT TABSCHEMA FROM SYSCAT.TABLES WHERE TABNAME = 'NICK1'");
    const std::string s = schema.substr(0, schema.find('\n'));
    std::vector<std::string> rows = {
        "UPDATE SYSCAT.TABLES SET TYPE = 'N', ACCESS_MODE = 'V' WHERE TABSCHEMA = '" + s + "' AND TABNAME = 'NICK1'",
        "UPDATE SYSCAT.VIEWDEP SET BTYPE = 'N' WHERE VIEWNAME = 'NV'"};
    if (onSqlite()) {
        rows.push_back("UPDATE SYSJQZ.SYSTABLES SET TYPE = 'N', ACCESS_MODE = 'V' WHERE CREATOR = '" + s + "' AND NAME = 'NICK1'");
        rows.push_back("UPDATE SYSJQZ.SYSVIEWDEP SET BTYPE = 'N' WHERE DNAME = 'NV'");
    }
    for (std::string& r : rows)
        if (!onSqlite()) {
            for (const char* from : {"SYSCAT.", "SYSJQZ."}) {
                const size_t at = r.find(from);
                if (at != std::string::npos) r.replace(at, 7, std::string(from) == "SYSCAT." ? "syscat." : "sysjqz.");
            }
        }
    ASSERT_TRUE(backendRun(rows));
    kvtcliResetRecordedStatements();
    kvtcliRecordStatements(1);
    const sqlca ca = runHere(setup);
    kvtcliRecordStatements(0);
    EXPECT_EQ(ca.sqlcode, 0);
    const std::vector<std::string> texts = executedTexts();
    EXPECT_EQ(countStarting(texts, "RECREATE VIEW \"" + s + "\".\"NV\" RESOLVE CONSERVATIVE CASCADED"), 1u);
    EXPECT_EQ(countStarting(texts, "UPDATE SYSJQZ.SYSTABLES set ACCESS_MODE = 'F' where ACCESS_MODE = 'V'"), 1u);
    EXPECT_EQ(setup.rows("SELECT TYPE, ACCESS_MODE FROM SYSCAT.TABLES WHERE TABNAME = 'NICK1'"), "N|F\n");
    EXPECT_EQ(setup.rows("SELECT COUNT(*) FROM NV"), "0\n");
    // The setting is off again: the same update from a client stays refused.
    EXPECT_EQ(setup.run("UPDATE SYSJQZ.SYSTABLES set ACCESS_MODE = 'V' where ACCESS_MODE = 'F'"), -607);
}

TEST_F(CatprocNicknameViews, ADatabaseWithoutNicknamesGetsNoCatalogUpdate) {
    Catalog setup(kAlias);
    ASSERT_TRUE(setup.connected());
    kvtcliResetRecordedStatements();
    kvtcliRecordStatements(1);
    EXPECT_EQ(runHere(setup).sqlcode, 0);
    kvtcliRecordStatements(0);
    const std::vector<std::string> texts = executedTexts();
    EXPECT_EQ(countStarting(texts, "UPDATE SYSJQZ.SYSTABLES"), 0u);
    EXPECT_EQ(countStarting(texts, "RECREATE VIEW"), 0u);
}

}  // namespace
