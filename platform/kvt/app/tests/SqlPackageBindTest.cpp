// The bind on a store database, on SQLite and on PostgreSQL: bind files and
// lists of the installation's bnd folder become the packages that the
// static-SQL runtime runs; what is missing or out of format binds nothing;
// the bind's rows outlive the caller's ROLLBACK where the store allows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "StaticSqlTesting.h"
#include "programrun.h"
#include "kvtsqlcli.h"
#include "targetpaths.h"

namespace {

using namespace kvtstoretest;
namespace fs = std::filesystem;

constexpr const char* kBindFile =
    "KVTBND 1\n"
    "PACKAGE NULLID PROMOTST\n"
    "TOKEN TOKEN001\n"
    "SECTION 1 CURSOR\n"
    "SELECT ID\n"
    "  FROM ADM.HV ORDER BY ID\n"
    "END\n"
    "SECTION 2 DYNAMIC\n"
    "END\n";

class SqlPackageBind : public StoreDatabase {
protected:
    Module m_module{"PROMOTST", "TOKEN001"};
    std::string m_bnd;

    void SetUp() override {
        StoreDatabase::SetUp();
        m_bnd = m_store.install().install() + "/bnd";
        fs::create_directories(m_bnd);
        ASSERT_EQ(m_session.run("CREATE TABLE ADM.HV (ID INTEGER NOT NULL PRIMARY KEY)"), 0) << m_session.lastMessage();
        ASSERT_EQ(m_session.run("INSERT INTO ADM.HV VALUES (1), (2)"), 0) << m_session.lastMessage();
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(m_bnd + "/" + name) << text; }
    // The name as the product's callers build it: the installation path,
    // backslashes, bnd, the file.
    std::string windowsName(const std::string& name) const { return m_store.install().install() + "\\bnd\\" + name; }
    int bind(const std::string& name, sqlca& ca, const char* messages = nullptr, const sqla_bind_options* o = nullptr) {
        std::memset(&ca, 0, sizeof ca);
        return sqlabndx(name.c_str(), messages, o, &ca);
    }
    std::string packages() {
        return m_session.rows("SELECT PKGNAME, UNIQUE_ID, ISOLATION, BLOCKING, TOTAL_SECT FROM SYSCAT.PACKAGES "
                              "WHERE PKGSCHEMA = 'NULLID' ORDER BY PKGNAME");
    }
    std::string ids(const Module& m) {
        std::string out;
        int32_t id = 0;
        const sqlca open = runStatic(m, SQLA_OPEN, 1);
        if (open.sqlcode != 0) return "SQL" + std::to_string(open.sqlcode);
        while (runStatic(m, SQLA_FETCH, 1, {}, {{&id, nullptr, SQLA_TYPE_INTEGER, 4}}).sqlcode == 0)
            out += std::to_string(id) + " ";
        runStatic(m, SQLA_CLOSE, 1);
        return out;
    }
};

TEST_F(SqlPackageBind, AListBindsItsPackagesAndTheStatementRunsAgain) {
    EXPECT_EQ(ids(m_module), "SQL-805");
    write("promotst.bnd", kBindFile);
    write("other.bnd", "KVTBND 1\nPACKAGE NULLID OTHER\nTOKEN ABCDEFGH\n");
    write("@promote.lst", "promotst.bnd\n\nother.bnd\n");
    // Isolation uncommitted read, blocking all, as the promotion binds.
    const struct {
        uint32_t allocated, used;
        sqla_bind_option option[2];
    } options = {2, 2, {{SQLA_BIND_ISOLATION, 2}, {SQLA_BIND_BLOCKING, 1}}};
    sqlca ca;
    ASSERT_EQ(bind(windowsName("@promote.lst"), ca, nullptr, reinterpret_cast<const sqla_bind_options*>(&options)), 0);
    EXPECT_EQ(ca.sqlcode, 0) << tokensOf(ca);
    EXPECT_EQ(packages(), "OTHER|ABCDEFGH|UR|B|0\nPROMOTST|TOKEN001|UR|B|2\n");
    EXPECT_EQ(m_session.rows("SELECT SECTNO, TEXT FROM SYSCAT.STATEMENTS WHERE PKGNAME = 'PROMOTST'"),
              "1|SELECT ID\n  FROM ADM.HV ORDER BY ID\n");
    EXPECT_EQ(m_session.rows("SELECT CONTROLAUTH, BINDAUTH, EXECUTEAUTH FROM SYSCAT.PACKAGEAUTH WHERE PKGNAME = 'PROMOTST'"),
              "Y|Y|Y\n");
    EXPECT_EQ(ids(m_module), "1 2 ");

    // A module of another build meets the bound package: -818, until the
    // package is bound from its build.
    const Module newer("PROMOTST", "TOKEN002");
    EXPECT_EQ(ids(newer), "SQL-818");
    write("promotst.bnd", std::string(kBindFile).replace(std::string(kBindFile).find("TOKEN001"), 8, "TOKEN002"));
    ASSERT_EQ(bind("promotst.bnd", ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << tokensOf(ca);
    EXPECT_EQ(ids(newer), "1 2 ");
    EXPECT_EQ(ids(m_module), "SQL-818");
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.PACKAGES WHERE PKGNAME = 'PROMOTST'"), "1\n");
}

// A file or list that is missing, outside the bnd folder or out of format
// binds nothing: 1 or 2, its reason in the message file.
TEST_F(SqlPackageBind, WhatCannotBeTakenBindsNothing) {
    write("good.bnd", kBindFile);
    write("@escape.lst", "good.bnd\n../good.bnd\n");
    write("@missing.lst", "good.bnd\nnosuch.bnd\n");
    write("@half.lst", "good.bnd\nbad.bnd\n");
    write("bad.bnd", "KVTBND 1\nPACKAGE NULLID BAD\nTOKEN ABCDEFGH\nSECTION 1 CURSOR\nSELECT 1\n");
    fs::create_directories(m_store.scratch().path().string() + "/elsewhere");
    std::ofstream(m_store.scratch().path().string() + "/elsewhere/good.bnd") << kBindFile;
    const struct {
        std::string name;
        int result;
        int32_t sqlcode;
    } cases[] = {
        {"nosuch.bnd", SQLA_BIND_NOT_FOUND, SQLA_BIND_FILE_NOT_FOUND},
        {m_store.scratch().path().string() + "/elsewhere/good.bnd", SQLA_BIND_NOT_FOUND, SQLA_BIND_FILE_NOT_FOUND},
        {"@escape.lst", SQLA_BIND_MALFORMED, SQLA_BIND_FILE_MALFORMED},
        {"@missing.lst", SQLA_BIND_NOT_FOUND, SQLA_BIND_FILE_NOT_FOUND},
        {"@half.lst", SQLA_BIND_MALFORMED, SQLA_BIND_FILE_MALFORMED},
        {"bad.bnd", SQLA_BIND_MALFORMED, SQLA_BIND_FILE_MALFORMED},
    };
    const std::string messages = m_store.scratch().path().string() + "/bind.msg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sqlca ca;
        EXPECT_EQ(bind(c.name, ca, messages.c_str()), c.result);
        EXPECT_EQ(ca.sqlcode, c.sqlcode);
    }
    EXPECT_EQ(packages(), "") << "a refused bind wrote rows";
    std::ifstream in(messages);
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    EXPECT_EQ(lines, std::size(cases));
    // A link in the bnd folder is not followed.
    fs::create_symlink(m_store.scratch().path().string() + "/elsewhere/good.bnd", m_bnd + "/linked.bnd");
    sqlca ca;
    EXPECT_EQ(bind("linked.bnd", ca), SQLA_BIND_NOT_FOUND);
}

// A section whose text the store cannot prepare is stored as it stands:
// +25, the message file naming it.
TEST_F(SqlPackageBind, AnUnpreparableSectionIsStoredWithTheWarning) {
    write("warn.bnd", "KVTBND 1\nPACKAGE NULLID WARN\nTOKEN ABCDEFGH\nSECTION 1 CURSOR\nSELECT ID FROM ADM.HV\nEND\n"
                      "SECTION 3 CURSOR\nSELECT NOPE FROM ADM.NOSUCH\nEND\n");
    const std::string messages = m_store.scratch().path().string() + "/warn.msg";
    sqlca ca;
    ASSERT_EQ(bind("warn.bnd", ca, messages.c_str()), 0);
    EXPECT_EQ(ca.sqlcode, SQLA_BIND_NOT_PREPARED);
    EXPECT_EQ(tokensOf(ca), "3");
    EXPECT_EQ(m_session.rows("SELECT SECTNO FROM SYSCAT.STATEMENTS WHERE PKGNAME = 'WARN' ORDER BY SECTNO"), "1\n3\n");
    std::ifstream in(messages);
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find("sections 3"), std::string::npos) << line;
}

// The bind runs on a connection of its own, so the caller's ROLLBACK keeps
// it; on SQLite inside the caller's unit of work it joins that unit.
TEST_F(SqlPackageBind, TheBindOutlivesTheCallersRollbackWhereTheStoreAllows) {
    write("promotst.bnd", kBindFile);
    sqlca ca;
    SQLSetConnectAttr(m_session.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    ASSERT_EQ(m_session.run("INSERT INTO ADM.HV VALUES (3)"), 0) << m_session.lastMessage();
    ASSERT_EQ(bind("promotst.bnd", ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << tokensOf(ca);
    ASSERT_TRUE(SQL_SUCCEEDED(m_session.rollback()));
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM ADM.HV"), "2\n");
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.PACKAGES WHERE PKGNAME = 'PROMOTST'"), onSqlite() ? "0\n" : "1\n");
    // Outside a unit of work it stays on both stores.
    SQLSetConnectAttr(m_session.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    ASSERT_EQ(bind("promotst.bnd", ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << tokensOf(ca);
    SQLSetConnectAttr(m_session.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(m_session.rollback()));
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.PACKAGES WHERE PKGNAME = 'PROMOTST'"), "1\n");
    EXPECT_EQ(ids(m_module), "1 2 ");
    // The CLI's packages: the list of the bnd folder.
    write("kvtcli1.bnd", "KVTBND 1\nPACKAGE NULLID KVTCLI01\nTOKEN CLI00001\n");
    write("@kvtcli.lst", "kvtcli1.bnd\n");
    SQLSetConnectAttr(m_session.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    ASSERT_EQ(sqlebindCli(nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << tokensOf(ca);
    EXPECT_EQ(m_session.rows("SELECT UNIQUE_ID FROM SYSCAT.PACKAGES WHERE PKGNAME = 'KVTCLI01'"), "CLI00001\n");
}

// The product's bind list of the promotion, as installed: a statement of
// a module whose package is missing gets -805 until "@promote.lst" is
// bound with the promotion's options, and then runs; the nine packages
// carry the tokens of the installed bind files.
TEST_F(SqlPackageBind, TheInstalledPromotionListBindsItsNinePackages) {
    m_store.install().installBindFiles(KVT_BND_DIR);
    const std::string token = fileText(m_bnd + "/promote.bnd").substr(std::string("KVTBND 1\nPACKAGE NULLID PROMOTE\nTOKEN ").size(), 8);
    const Module promote("PROMOTE", token);
    const char* probe = "SELECT COUNT(*) FROM JVB.JQZSNAP_SUBS_SET ";
    sqlca ca = runStatic(promote, SQLA_PREPARE, 2, {}, {}, probe);
    EXPECT_EQ(ca.sqlcode, SQLA_PACKAGE_NOT_FOUND);
    EXPECT_EQ(tokensOf(ca), "NULLID.PROMOTE." + token);
    ASSERT_EQ(m_session.run("CREATE TABLE JVB.JQZSNAP_SUBS_SET (APPLY_QUAL CHAR(18) NOT NULL, SET_NAME CHAR(18) NOT NULL)"), 0)
        << m_session.lastMessage();
    const struct {
        uint32_t allocated, used;
        sqla_bind_option option[2];
    } options = {2, 2, {{SQLA_BIND_ISOLATION, 2}, {SQLA_BIND_BLOCKING, 1}}};
    ASSERT_EQ(bind(windowsName("@promote.lst"), ca, nullptr, reinterpret_cast<const sqla_bind_options*>(&options)), 0);
    // Sections over tables this database lacks are stored as they stand.
    EXPECT_TRUE(ca.sqlcode == 0 || ca.sqlcode == SQLA_BIND_NOT_PREPARED) << ca.sqlcode << " " << tokensOf(ca);
    EXPECT_EQ(m_session.rows("SELECT PKGNAME || ':' || ISOLATION || BLOCKING FROM SYSCAT.PACKAGES WHERE PKGSCHEMA = 'NULLID' "
                             "ORDER BY PKGNAME"),
              "PROMOCAT:URB\nPROMOCOL:URB\nPROMOIND:URB\nPROMOREG:URB\nPROMOSUB:URB\nPROMOTAB:URB\nPROMOTBL:URB\n"
              "PROMOTE:URB\nPROMOTS:URB\n");
    EXPECT_EQ(m_session.rows("SELECT UNIQUE_ID FROM SYSCAT.PACKAGES WHERE PKGNAME = 'PROMOTE'"), token + "\n");
    EXPECT_EQ(runStatic(promote, SQLA_PREPARE, 2, {}, {}, probe).sqlcode, 0);
    EXPECT_EQ(runStatic(Module("PROMOTE", "STALE001"), SQLA_PREPARE, 2, {}, {}, probe).sqlcode, SQLA_TOKEN_MISMATCH);
}

// A module whose source changed: the precompiler gives it a new token, so
// the package bound from the older source answers -818 until the newer
// bind file is bound; module record and bind file of one source agree.
TEST_F(SqlPackageBind, APackageBoundFromAnOlderSourceAnswers818) {
    const std::string older = "KVTSQM 1\nMODULE PROMOTST\nSECTION 1 CURSOR\nOUTPUT 496:4\nSELECT ID FROM ADM.HV ORDER BY ID\nEND\n";
    const std::string newer = "KVTSQM 1\nMODULE PROMOTST\nSECTION 1 CURSOR\nOUTPUT 496:4\nSELECT ID FROM ADM.HV WHERE ID > 1\nEND\n";
    auto precompile = [&](const std::string& source) {
        const std::string path = m_store.scratch().write("promotst.sqm", source);
        zqtest::ProgramRun program(m_store.scratch(), "precomp");
        const zqtest::ProgramEnd end = program.run(
            {KVT_PRECOMP, path, "--header", m_store.scratch().file("promotst.sqm.h"), "--bind", m_bnd + "/promotst.bnd"}, {});
        EXPECT_EQ(end.status, 0) << end.err;
        // The token of the header's module record, as a module compiled from it carries it.
        const std::string header = fileText(m_store.scratch().file("promotst.sqm.h"));
        const size_t at = header.find("kToken[] = \"");
        return at == std::string::npos ? std::string() : header.substr(at + 12, 8);
    };
    const std::string oldToken = precompile(older);
    sqlca ca;
    ASSERT_EQ(bind("promotst.bnd", ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << tokensOf(ca);
    EXPECT_EQ(ids(Module("PROMOTST", oldToken)), "1 2 ");
    const std::string newToken = precompile(newer);
    ASSERT_NE(newToken, oldToken);
    EXPECT_EQ(ids(Module("PROMOTST", newToken)), "SQL-818");
    ASSERT_EQ(bind("promotst.bnd", ca), 0);
    EXPECT_EQ(ids(Module("PROMOTST", newToken)), "2 ");
    EXPECT_EQ(ids(Module("PROMOTST", oldToken)), "SQL-818");
}

}  // namespace
