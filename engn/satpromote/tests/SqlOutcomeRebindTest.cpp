// The outcome check's rebind on a control server without the promotion's
// packages: a statement answering -805 or -818 makes it bind the nine
// packages of the installed list, after which the statement runs; the
// caller's sqlca keeps what the statement answered; each failure of the
// bind has its code.
#include <filesystem>

#include "PromoteCallTesting.h"
#include "kvtnumbers.h"
#include "promote.sqm.h"
#include "sqloenv.h"
#include "staticstatement.h"

namespace {

using namespace satpromote;
using satpromotetest::CliPair;

constexpr ModuleRecords kPromote{kvtsql_PROMOTE::kModuleRecord, kvtsql_PROMOTE::kRuntimeRecord};

class SqlOutcomeRebind : public satpromotetest::PromoteCallTest {
protected:
    void SetUp() override {
        PromoteCallTest::SetUp();
        make({"CTLSRV"}, {"CTLSRV"});
        ASSERT_EQ(SQLConnect(m_pair.dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>("CTLSRV")), SQL_NTS, nullptr, 0,
                             nullptr, 0),
                  SQL_SUCCESS);
        kvtcliSetConnection(m_pair.dbc);
    }
    // Opens and closes the cursor of section 3: its sqlcode.
    static int32_t openSection3() {
        char qualifier[kNameSize] = "AQ1";
        const sqla_host_var in[] = {{qualifier, nullptr, SQLA_TYPE_CSTRING, sizeof qualifier}};
        sqlca ca = cleanSqlca();
        runStatement(kPromote, ca, SQLA_OPEN, 3, in);
        const int32_t code = ca.sqlcode;
        if (code == 0) runStatement(kPromote, ca, SQLA_CLOSE, 3);
        return code;
    }
    CliPair m_pair;
};

TEST_F(SqlOutcomeRebind, BindsThePackagesAndLeavesTheStatementsOutcome) {
    ASSERT_EQ(openSection3(), -805);
    for (int32_t code : {-805, -818}) {
        sqlca ca = cleanSqlca();
        ca.sqlcode = code;
        memcpy(ca.sqlstate, code == -805 ? "51002" : "51003", 5);
        const sqlca before = ca;
        EXPECT_EQ(checkSqlOutcome("00000", ca), 0) << code;
        EXPECT_EQ(memcmp(&ca, &before, sizeof ca), 0);
    }
    EXPECT_EQ(openSection3(), 0) << "bound now";
}

TEST_F(SqlOutcomeRebind, ReportsEachFailureOfTheBind) {
    sqlca ca;
    CodeBuffer<16> code;
    // No bind list: the bind's own code.
    const std::string list = m_store.install().install() + "/bnd/@promote.lst";
    const std::string kept = m_store.scratch().file("promote.lst");
    std::filesystem::rename(list, kept);
    EXPECT_EQ(bindPromotePackages(ca, code), 200);
    EXPECT_EQ(code.view(), "BND1" + std::to_string(SQLA_BIND_NOT_FOUND));
    std::filesystem::rename(kept, list);
    // No memory for the options record.
    kvtFaultFailAllocation(1, nullptr, 0);
    EXPECT_EQ(bindPromotePackages(ca, code), 600);
    kvtFaultReset();
    EXPECT_TRUE(code.view() == "BNDMAL");
    // No installation path: "BND0" and the layer's code.
    const std::string install = getenv("KVT_INSTALL_PATH");
    unsetenv("KVT_INSTALL_PATH");
    sqlo_force_refresh_env();
    EXPECT_EQ(bindPromotePackages(ca, code), 200);
    setenv("KVT_INSTALL_PATH", install.c_str(), 1);
    sqlo_force_refresh_env();
    EXPECT_EQ(code.view(), "BND0" + std::to_string(static_cast<int32_t>(SQLO_NO_INSTALL_PATH)));
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(std::string(ca.sqlstate, 5), "00000");
    // A statement's -805 whose rebind fails is 200.
    std::filesystem::rename(list, kept);
    sqlca missing = cleanSqlca();
    missing.sqlcode = -805;
    EXPECT_EQ(checkSqlOutcome("00000", missing), 200);
    std::filesystem::rename(kept, list);
    // And the bind that works.
    EXPECT_EQ(bindPromotePackages(ca, code), 0);
    EXPECT_GE(ca.sqlcode, 0);
}

}  // namespace
