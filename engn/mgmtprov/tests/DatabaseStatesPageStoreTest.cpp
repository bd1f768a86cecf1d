// The database class's Restart over a page-store database held by the node
// of a test instance that the server class started: the offline tool killed
// inside a unit of work (after its commit record reached the log, and before
// it did) leaves the database crashed; Restart has the node open it, which
// recovers it, and close it again. The log control file tells the restart's
// work apart from the tool's: a crashed database's control is not marked
// consistent, and a tool that opens a consistent one restarts nothing, so
// the rows it dumps afterwards are the ones the node's restart left.
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

#include "ScratchFolder.h"
#include "ServerInstall.h"
#include "ServerTesting.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "logpages.h"
#include "programrun.h"
#include "sqloenv.h"

namespace {

using namespace mgmtprovtest;

class DatabaseStatesPageStore : public testing::Test {
protected:
    void SetUp() override {
        setenv("KVT_DEFAULT_STORE", "page", 1);
        setenv("ODBCINI", scratch_.file("odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", scratch_.folder("odbcsys").c_str(), 1);
        sqlo_force_refresh_env();
        const Call started = callOn([&](IWbemObjectSink* s) {
            return provider_->ExecMethodAsync(Text(u"JQZKVT_DatabaseServer.Name=\"KVTT\""), Text(u"Start"), 0,
                                              nullptr, nullptr, s);
        });
        ASSERT_EQ(started.returned_(u"StatusCode"), u"0") << narrow(started.returned_(u"Description"));
        sqlca ca{};
        sqlecrea_api("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca);
        ASSERT_EQ(ca.sqlcode, 0) << "the page-store database is made in the node";
    }
    void TearDown() override {
        sqlca ca{};
        sqledrpd_api("SAMPLE", nullptr, &ca);
        for (const char* name : {"KVT_DEFAULT_STORE", "ODBCINI", "ODBCSYSINI"}) unsetenv(name);
        sqlo_force_refresh_env();
    }
    std::string folder() const { return install_.layout().databaseFolder(0, 1); }
    zqtest::ProgramEnd kvteng(const std::vector<std::string>& args,
                              const std::vector<std::pair<std::string, std::string>>& variables = {}) {
        std::vector<std::string> argv{install_.program("kvteng")};
        argv.insert(argv.end(), args.begin(), args.end());
        return zqtest::ProgramRun(scratch_, "kvteng" + std::to_string(++runs_)).run(argv, variables);
    }
    // Whether the log control file says the database was closed consistent.
    bool closedConsistent() const {
        std::ifstream in(folder() + "/log/SQLOGCTL.LFH", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        kvt::log::Control control;
        EXPECT_TRUE(kvt::log::readControl(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &control));
        return control.flags & SQLP_LFH_CONSISTENT;
    }
    Call restart() {
        ComRef<IWbemClassObject> in = inParameters(ns_.get(), u"JQZKVT_Database", u"Restart");
        return callOn([&](IWbemObjectSink* s) {
            return provider_->ExecMethodAsync(Text(u"JQZKVT_Database.Name=\"SAMPLE\""), Text(u"Restart"), 0, nullptr,
                                              in.get(), s);
        });
    }
    std::string table() const {
        std::string schema = getpwuid(geteuid())->pw_name;
        for (char& c : schema) c = char(std::toupper(static_cast<unsigned char>(c)));
        return schema + ".T";
    }

    zqtest::KvtTestInstall install_{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                    {KVT_SYS_LIBRARY}};
    zqtest::ScratchFolder scratch_{"mgmtpagestore"};
    int runs_ = 0;
    ComRef<kvt::wbem::Namespace> ns_ = providerNamespace();
    ComRef<IWbemServices> provider_ = provider(ns_.get());
    kvt::wbem::ClientCall client_{selfAccount()};
};

TEST_F(DatabaseStatesPageStore, RestartAfterAKillPointKeepsTheCommittedUnitAndUndoesTheOther) {
    const std::string ddl = scratch_.write("t.sql", "CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20));\n"
                                                    "INSERT INTO T VALUES (1, 'one');\nCOMMIT;\n");
    const zqtest::ProgramEnd made = kvteng({"sql", folder(), "-f", ddl});
    ASSERT_EQ(made.status, 0) << made.err;
    struct Case {
        const char* point;  // where the tool dies: before or after the unit's commit record is in the log
        const char* rows;
        std::string after;  // the table once restarted
    } cases[] = {{"uow.commit:1", "2,\"two\"\n3,\"three\"\n", "1,\"one\"\n2,\"two\"\n3,\"three\"\n"},
                 {"uow.forced:1", "4,\"four\"\n", "1,\"one\"\n2,\"two\"\n3,\"three\"\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        const std::string csv = scratch_.write("rows.csv", c.rows);
        const zqtest::ProgramEnd killed = kvteng({"load-rows", folder(), table(), csv}, {{"KVT_KILLPOINT", c.point}});
        ASSERT_EQ(killed.status, KVT_KILLPOINT_STATUS) << killed.err;
        ASSERT_FALSE(closedConsistent()) << "the tool died inside its unit";

        const Call restarted = restart();
        EXPECT_EQ(restarted.status, S_OK);
        ASSERT_EQ(restarted.returned_(u"StatusCode"), u"0") << narrow(restarted.returned_(u"Description"));
        ASSERT_TRUE(closedConsistent()) << "the node's restart recovered the database and closed it";

        const zqtest::ProgramEnd dumped = kvteng({"dump", folder(), table(), "--canonical-csv"});
        EXPECT_EQ(dumped.status, 0) << dumped.err;
        EXPECT_EQ(dumped.out, c.after);
        const zqtest::ProgramEnd checked = kvteng({"check", folder()});
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    }
}

}  // namespace
