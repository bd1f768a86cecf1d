// The set-up step on the fixture servers of both stores: the registered
// tables of the patterns (kind 48), the aliases and row count of one set
// (kind 49), the members of an apply qualifier (kinds 50, 51), the retries
// of a statement that may be tried again, and the packages bound again
// when they are missing or stale.
#include <filesystem>

#include "PromoteCallTesting.h"
#include "promote.sqm.h"
#include "staticstatement.h"

namespace {

using namespace satpromote;
using satpromotetest::CliPair;

// The cursor checks below must use the same module records as the step, because a section number
// has meaning only within its module.
constexpr ModuleRecords kPromote{kvtsql_PROMOTE::kModuleRecord, kvtsql_PROMOTE::kRuntimeRecord};

// The result of one run of the step, with the request and lists it filled, so that a test can
// check them after prepare returns. The -1 in rc stands until the step has answered.
struct Outcome {
    int rc = -1;
    std::string code;
    sqlca ca{};
    PromoteRequest request;
    TableList tables;
    MemberList members;
};

class PromotionSetup : public satpromotetest::PromoteCallTest {
protected:
    void SetUp() override {
        PromoteCallTest::SetUp();
        // m_unbound names the servers that get no promotion packages. It is read here, so a
        // derived fixture has to fill it before SetUp runs.
        make({"LOCALDB", "CTLSRV", "SRCSRV"}, m_unbound);
    }
    // The step for a request of `kind`, filled by `fill`, on `pair` (its
    // connection B stays connected for what the test looks at after).
    template <class Fill>
    std::unique_ptr<Outcome> prepare(CliPair& pair, int32_t kind, Fill&& fill) {
        auto o = std::make_unique<Outcome>();
        o->request.kind = kind;
        fill(o->request, o->tables, o->members);
        StepCode code;
        // Preset because a successful step leaves the code as it was: the tests expect NO_ERR with
        // rc 0.
        code.set("NO_ERR");
        o->rc = preparePromotion(pair.env, pair.dbc, o->request, o->tables, o->members, o->ca, code);
        o->code = std::string(code.view());
        return o;
    }
    // Runs kind 48 for one schema and table.
    std::unique_ptr<Outcome> tables(CliPair& pair, const std::string& schema, const std::string& table) {
        return prepare(pair, 48, [&](PromoteRequest& r, TableList& t, MemberList&) {
            EXPECT_TRUE(r.controlServerAlias.assign("SRCSRV"));
            EXPECT_TRUE(r.schemaPattern.assign(schema));
            EXPECT_TRUE(r.tablePattern.assign(table));
            // The caller decides whether a name is a pattern, and the step picks LIKE or = from
            // these flags. PAY% with EMP sets the first flag only, which gives SOURCE_OWNER LIKE ?
            // AND SOURCE_TABLE = ?. An underscore counts as a wildcard too.
            t.schemaPattern = schema.find_first_of("%_") != std::string::npos;
            t.tablePattern = table.find_first_of("%_") != std::string::npos;
        });
    }
    // Runs kind 50 for one qualifier. The info text holds alias, user and password separated by
    // blanks, as in "SRCSRV su sp"; left empty, the members are read without them.
    std::unique_ptr<Outcome> members(CliPair& pair, const std::string& qualifier, const std::string& info = "") {
        return prepare(pair, 50, [&](PromoteRequest& r, TableList&, MemberList&) {
            EXPECT_TRUE(r.controlServerAlias.assign("CTLSRV"));
            EXPECT_TRUE(r.applyQualifier.assign(qualifier));
            EXPECT_TRUE(r.connectionInfo.assign(info));
        });
    }
    static std::string names(const TableList& t) {
        std::string out;
        // Each name is followed by a blank, so the expected strings end with one too. A list
        // without entries gives an empty string.
        for (int32_t i = 0; t.entries && i < t.count; ++i) out += std::string(t.entries[i].schema) + "." + t.entries[i].table + " ";
        return out;
    }
    // The cursor of a section opens again: it was closed.
    static void expectClosed(uint16_t section, std::vector<sqla_host_var> inputs) {
        // Opening a cursor that is still open would fail, so a successful open proves that the
        // step closed it. The helper closes it again to leave the section as it found it. The
        // inputs must match the section's host variables in number and order.
        sqlca ca = cleanSqlca();
        EXPECT_EQ(openCursor(kPromote, ca, section, inputs), 0) << ca.sqlcode;
        EXPECT_EQ(closeCursor(kPromote, ca, section), 0);
    }

    std::vector<std::string> m_unbound;
};

TEST_F(PromotionSetup, FindsTheRegisteredTablesOfThePatterns) {
    const struct {
        const char* schema;
        const char* table;
        const char* found;
        const char* statement;  // part of the statement's text, or null for none
    } cases[] = {
        {"PAY%", "EMP", "", "SOURCE_OWNER LIKE ? AND SOURCE_TABLE = ?"},
        {"ADM", "%ICE%", "ADM.PRICES ", "SOURCE_OWNER = ? AND SOURCE_TABLE LIKE ?"},
        {"%", "%", "ADM.CUSTOMERS ADM.ORDERS ADM.PRICES ", "SOURCE_OWNER LIKE ? AND SOURCE_TABLE LIKE ?"},
        {"ZZ%", "%", "", "SOURCE_OWNER LIKE ? AND SOURCE_TABLE LIKE ?"},
        {"ADM", "ORDERS", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.schema) + " " + c.table);
        CliPair pair;
        // Cleared for each case and switched off before the checks, so the texts searched below
        // come from this run alone.
        kvtcliResetRecordedStatements();
        kvtcliRecordStatements(1);
        const auto o = tables(pair, c.schema, c.table);
        kvtcliRecordStatements(0);
        ASSERT_EQ(o->rc, 0) << o->code << " " << o->ca.sqlcode;
        EXPECT_EQ(names(o->tables), c.found);
        std::string statements;
        for (const std::string& text : preparedTexts()) statements += text + "\n";
        if (!c.statement) {
            // No pattern: no statement after the connection, the request's table.
            EXPECT_EQ(statements.find("JQZSNAP_REGISTER"), std::string::npos) << statements;
            // The one entry comes from the request itself, which is why ADM.ORDERS is found
            // without a read of the register.
            EXPECT_EQ(o->tables.count, 1);
            EXPECT_EQ(o->request.currentSchema.str(), "ADM");
            EXPECT_EQ(o->request.currentTable.str(), "ORDERS");
            continue;
        }
        EXPECT_NE(statements.find(c.statement), std::string::npos) << statements;
        // Host variables of the full column sizes, with the owner first and the table second, as
        // in the statement's WHERE clause.
        char schema[kSchemaSize] = {}, table[kNameSize] = {};
        strcpy(schema, c.schema);
        strcpy(table, c.table);
        expectClosed(4, {{schema, nullptr, SQLA_TYPE_CSTRING, sizeof schema}, {table, nullptr, SQLA_TYPE_CSTRING, sizeof table}});
    }
}

TEST_F(PromotionSetup, GrowsTheTableListPastItsFirstForty) {
    std::vector<std::string> rows;
    // The names run from T100 to T144. With three digits each, their text order is also their
    // numeric order, so the last of the 45 rows is entry 44.
    for (int i = 0; i < 45; ++i)
        rows.push_back("INSERT INTO JVB.JQZSNAP_REGISTER (GLOBAL_RECORD, SOURCE_OWNER, SOURCE_TABLE, SOURCE_VIEW_QUAL, "
                       "SOURCE_STRUCTURE, SOURCE_CONDENSED, SOURCE_COMPLETE, DISABLE_REFRESH, ARCH_LEVEL) VALUES "
                       "('N', 'GROW', 'T" + std::to_string(100 + i) + "', 0, 1, 'Y', 'Y', 0, '0201')");
    runOn("SRCSRV", rows);
    CliPair pair;
    const auto o = tables(pair, "GROW", "T%");
    ASSERT_EQ(o->rc, 0) << o->code;
    EXPECT_EQ(o->tables.count, 45);
    // The first 40 entries fill the list and the 41st makes it grow to 80, which has room for the
    // rest. Checking the last entry shows that rows read after the growth land in their places.
    EXPECT_EQ(o->tables.capacity, 80);
    EXPECT_STREQ(o->tables.entries[44].table, "T144");
}

// An open that fails with "57033" is tried again, 20 times in all.
TEST_F(PromotionSetup, TriesAnOpenAgainWhileItMayHelp) {
    for (unsigned times : {19u, 20u}) {
        SCOPED_TRACE(times);
        CliPair pair;
        // Fails the first SQLExecute and those after it, `times` in all. With 19 failures the
        // twentieth attempt succeeds; with 20 no attempt is left.
        kvtFaultFailCli("SQLExecute", 1, "57033", -911, times);
        const auto o = tables(pair, "%", "%");
        kvtFaultReset();
        if (times == 19) {
            EXPECT_EQ(o->rc, 0) << o->code << " " << o->ca.sqlcode;
            EXPECT_EQ(o->tables.count, 3);
        } else {
            // Once the attempts are used up, the step returns 200 and the sqlca still holds the
            // state of the failed open.
            EXPECT_EQ(o->rc, 200);
            EXPECT_EQ(std::string(o->ca.sqlstate, 5), "57033");
        }
    }
}

TEST_F(PromotionSetup, ReadsTheAliasesAndRowsOfOneSet) {
    // SET3 gets three rows, one more than SET1 has, which the step refuses with SPP003 instead of
    // counting them.
    runOn("CTLSRV", {"INSERT INTO JVB.JQZSNAP_SUBS_SET VALUES ('AQ1', 'SET3', 'S', 1, 'SRCSRV', 'SRCSRV', 'TGTSRV', "
                     "'TGTSRV', 0, NULL, 'R', 20, NULL, NULL, NULL, NULL, NULL, 30, 0, '0201')",
                     "INSERT INTO JVB.JQZSNAP_SUBS_SET VALUES ('AQ1', 'SET3', 'F', 1, 'TGTSRV', 'TGTSRV', 'SRCSRV', "
                     "'SRCSRV', 0, NULL, 'R', 20, NULL, NULL, NULL, NULL, NULL, 30, 0, '0201')",
                     "INSERT INTO JVB.JQZSNAP_SUBS_SET VALUES ('AQ1', 'SET3', 'X', 1, 'TGTSRV', 'TGTSRV', 'SRCSRV', "
                     "'SRCSRV', 0, NULL, 'R', 20, NULL, NULL, NULL, NULL, NULL, 30, 0, '0201')"});
    const struct {
        const char* set;
        int16_t allSets;
        int rc;
        const char* code;
        // The expected member count. The -1 of the failing cases is a filler, since the loop goes
        // on to the next case before comparing it.
        int32_t count;
    } cases[] = {{"SET1", 1, 0, "NO_ERR", 2}, {"SET1", 0, 0, "NO_ERR", 1}, {"SET2", 1, 0, "NO_ERR", 1},
                 {"NOSET", 1, 100, "SPP002", -1}, {"SET3", 1, 100, "SPP003", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        CliPair pair;
        const auto o = prepare(pair, 49, [&](PromoteRequest& r, TableList&, MemberList& m) {
            EXPECT_TRUE(r.controlServerAlias.assign("CTLSRV"));
            EXPECT_TRUE(r.applyQualifier.assign("AQ1"));
            EXPECT_TRUE(r.setName.assign(c.set));
            EXPECT_TRUE(r.connectionInfo.assign("SRCSRV su sp"));
            // With allSets at 1 both rows of SET1 count, with 0 just one. SET2 has a single row,
            // so it gives 1 even with the flag set.
            m.allSets = c.allSets;
        });
        EXPECT_EQ(o->rc, c.rc);
        EXPECT_EQ(o->code, c.code);
        if (c.rc != 0) continue;
        EXPECT_EQ(o->members.count, c.count);
        EXPECT_EQ(o->request.memberSourceAlias.str(), "SRCSRV");
        EXPECT_EQ(o->request.memberTargetAlias.str(), "TGTSRV");
        // The password comes from the connection info, matched to the source alias.
        EXPECT_EQ(o->request.sourcePassword.view(), "sp");
    }
}

TEST_F(PromotionSetup, ListsTheMembersOfAnApplyQualifier) {
    CliPair pair;
    const auto o = members(pair, "AQ1", "SRCSRV su sp");
    ASSERT_EQ(o->rc, 0) << o->code << " " << o->ca.sqlcode;
    // The target is the side that the members share, so it is kept once in the request, and the
    // entries below carry the source side.
    EXPECT_EQ(o->request.memberTargetAlias.str(), "TGTSRV");
    EXPECT_EQ(o->request.targetServer.str(), "TGTSRV");
    ASSERT_EQ(o->members.count, 3);
    const struct {
        const char* set;
        const char* whos;
        // Tells how a row relates to its set: 0 for the only row of a set, 1 and 2 for the first
        // and second row of a pair. The entries come ordered by set name and then by whosOnFirst,
        // so F precedes S in SET1.
        int16_t kind;
    } expected[] = {{"SET1", "F", 1}, {"SET1", "S", 2}, {"SET2", "S", 0}};
    for (int i = 0; i < 3; ++i) {
        const MemberEntry& e = o->members.entries[i];
        EXPECT_STREQ(e.setName, expected[i].set);
        EXPECT_STREQ(e.whosOnFirst, expected[i].whos);
        EXPECT_EQ(e.kind, expected[i].kind);
        // Both directions of SET1 name SRCSRV here, and each entry gets the password given for
        // that alias.
        EXPECT_STREQ(e.alias, "SRCSRV");
        EXPECT_STREQ(e.server, "SRCSRV");
        EXPECT_STREQ(e.password, "sp");
    }
}

TEST_F(PromotionSetup, RefusesMembersThatDoNotShareTheCommonSide) {
    // Builds a set row whose source is fixed at SRCSRV, so that the cases differ in the target
    // server and in the whosOnFirst value alone.
    auto setRow = [](const char* qualifier, const char* set, const char* whos, const char* target) {
        return std::string("INSERT INTO JVB.JQZSNAP_SUBS_SET VALUES ('") + qualifier + "', '" + set + "', '" + whos +
               "', 1, 'SRCSRV', 'SRCSRV', '" + target + "', '" + target +
               "', 0, NULL, 'R', 20, NULL, NULL, NULL, NULL, NULL, 30, 0, '0201')";
    };
    // AQ3 has two different targets, which breaks the rule of one common side. AQ4 has a usable
    // row followed by one with Q, while AQ5 has a Q row alone.
    runOn("CTLSRV", {setRow("AQ3", "SETA", "S", "TGTSRV"), setRow("AQ3", "SETB", "S", "OTHERSRV"),
                     setRow("AQ4", "SETA", "S", "TGTSRV"), setRow("AQ4", "SETB", "Q", "TGTSRV"),
                     setRow("AQ5", "SETA", "Q", "TGTSRV")});
    const struct {
        const char* qualifier;
        const char* code;
    } cases[] = {{"AQ2", "SPPNSU"}, {"AQ3", "SPP005"}, {"AQ4", "SPP009"}, {"AQ5", "SPPNSU"}};
    // A lone Q row answers SPPNSU, just like AQ2, which has no set at all. The same value after a
    // usable row is reported as SPP009, so the code depends on what was read before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qualifier);
        CliPair pair;
        const auto o = members(pair, c.qualifier);
        EXPECT_EQ(o->rc, 100);
        EXPECT_EQ(o->code, c.code);
    }
    // No set: the cursor was closed.
    CliPair pair;
    ASSERT_EQ(members(pair, "AQ2")->code, "SPPNSU");
    char qualifier[kNameSize] = "AQ2";
    // Section 3 is the cursor over the members, and the qualifier is its single input. The early
    // return with no set must not leave it open.
    expectClosed(3, {{qualifier, nullptr, SQLA_TYPE_CSTRING, sizeof qualifier}});
}

TEST_F(PromotionSetup, ReportsAControlServerItCannotReach) {
    CliPair pair;
    const auto o = prepare(pair, 50, [](PromoteRequest& r, TableList&, MemberList&) {
        EXPECT_TRUE(r.controlServerAlias.assign("NOSUCH"));
        EXPECT_TRUE(r.applyQualifier.assign("AQ1"));
    });
    EXPECT_EQ(o->rc, 800);
    // Just the stem of the code is compared; its ending is left open here.
    EXPECT_EQ(o->code.substr(0, 4), "CON0");
    EXPECT_LT(o->ca.sqlcode, 0);
}

// The control server without the promotion's packages: the first prepare
// binds them, the second finds them, the members are read.
class PromotionSetupUnbound : public PromotionSetup {
protected:
    // Done in the constructor because it runs before SetUp, which passes the list on to make.
    PromotionSetupUnbound() { m_unbound = {"CTLSRV"}; }
};

TEST_F(PromotionSetupUnbound, BindsMissingPackagesAndGoesOn) {
    CliPair pair;
    const auto o = members(pair, "AQ1");
    EXPECT_EQ(o->rc, 0) << o->code << " " << o->ca.sqlcode;
    // The same three members as on a server with its packages bound, so the bind in between does
    // not show in the result.
    EXPECT_EQ(o->members.count, 3);
    // The bind is made on a connection of its own on PostgreSQL, so it stays;
    // on SQLite it joins the unit of work of B, which the pair rolls back.
    if (!onSqlite())
        EXPECT_EQ(rowsOn("CTLSRV", "SELECT COUNT(*) FROM SYSCAT.PACKAGES WHERE PKGNAME LIKE 'PROMO%'"), "9\n");
}

TEST_F(PromotionSetupUnbound, ReportsPackagesThatCannotBeBound) {
    // Without the list file the step has nothing to bind from, so the missing packages cannot be
    // put in place.
    std::filesystem::remove(m_store.install().install() + "/bnd/@promote.lst");
    CliPair pair;
    const auto o = members(pair, "AQ1");
    EXPECT_EQ(o->rc, 200);
    EXPECT_EQ(o->code, "SPP010");
    // The sqlca keeps the -805 of the missing package, the cause of the attempt, while SPP010
    // tells that binding failed.
    EXPECT_EQ(o->ca.sqlcode, -805);
}

// A package bound from an older source of the module answers -818; the
// rebind puts the build's in its place.
TEST_F(PromotionSetup, BindsAStalePackageAgainAndGoesOn) {
    std::string source = kvtstoretest::fileText(PROMOTE_MODULE_SOURCE);
    // The insertion point is found by text, so a change to this ORDER BY in the module source
    // stops the test at the assertion below.
    const size_t at = source.find("ORDER BY SET_NAME, WHOS_ON_FIRST");
    ASSERT_NE(at, std::string::npos);
    // Adds a condition that is true for every row: the statement's text changes but not its
    // result.
    source.insert(at, "AND 1 = 1 ");
    const std::string path = m_store.scratch().write("promote.sqm", source);
    zqtest::ProgramRun precompiler(m_store.scratch(), "precomp");
    const std::string bnd = m_store.install().install() + "/bnd/promoteold.bnd";
    // The bind file goes into the install's bnd directory, where sqlabndx finds it by its bare
    // name. The header goes to scratch, because the test must keep running with the records of the
    // current build; that mismatch is what makes the package stale.
    const zqtest::ProgramEnd end =
        precompiler.run({KVT_PRECOMP, path, "--header", m_store.scratch().file("old.sqm.h"), "--bind", bnd}, {});
    ASSERT_EQ(end.status, 0) << end.err;
    {
        // The block ends this session before the step opens its own connections.
        kvtstoretest::StoreSession session;
        ASSERT_TRUE(session.connect("CTLSRV"));
        // Makes the session's connection the current one, so that the bind goes to CTLSRV.
        kvtcliSetConnection(session.dbc());
        sqlca ca{};
        ASSERT_EQ(sqlabndx("promoteold.bnd", nullptr, nullptr, &ca), 0);
        // The return value alone is not enough, since a bind can return 0 and report its failure
        // in the sqlca.
        ASSERT_EQ(ca.sqlcode, 0);
    }
    CliPair pair;
    const auto o = members(pair, "AQ1");
    // A result of 0 shows that the stale package was replaced and the read repeated within the one
    // call.
    EXPECT_EQ(o->rc, 0) << o->code << " " << o->ca.sqlcode;
    EXPECT_EQ(o->members.count, 3);
}

}  // namespace
