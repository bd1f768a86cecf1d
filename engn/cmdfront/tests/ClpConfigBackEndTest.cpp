// The database and database manager configuration commands end to end: the
// front end parses and forwards them, the back-end peer applies and shows
// them through the administration interface, and the files the instance
// holds (db.cfg, dbm.cfg) change for real.
#include <filesystem>

#include "ClpBackEndRig.h"
#include "TestDataSources.h"
#include "cfgfile.h"
#include "clpcfglists.h"
#include "clpparser.h"
#include "sqle.h"

namespace {

class ClpConfigBackEnd : public clptest::ClpBackEndTest {
protected:
    void SetUp() override {
        clptest::ClpBackEndTest::SetUp();
        zqtest::odbcFolder();
        setenv("KVT_DEFAULT_STORE", "sqlite", 1);
        sqlca ca{};
        ASSERT_EQ(sqlecrea("A1", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca), 0);
        ASSERT_EQ(ca.sqlcode, 0);
        clpSetGrammarForTests(nullptr);
        ASSERT_EQ(connect(), 0) << clptest::screen();
    }
    void TearDown() override {
        closeLink();
        sqlca ca{};
        (void)sqledrpd_api("A1", "", &ca);
        unsetenv("KVT_DEFAULT_STORE");
        clptest::ClpBackEndTest::TearDown();
    }
    // One statement parsed and run as the statement loop does.
    int statement(const std::string& text) {
        std::snprintf(clp_cmd_text, sizeof clp_cmd_text, "%s", text.c_str());
        clptest::screen().clear();
        return zqtest::within(text, [] { return clp_dispatch(); });
    }
    // A statement parsed, then forwarded as it stands (a command whose own
    // handler comes later).
    int forwarded(const std::string& text) {
        std::snprintf(clp_cmd_text, sizeof clp_cmd_text, "%s", text.c_str());
        clptest::screen().clear();
        int result = 0;
        if (!clp_dispatch_parse(&result)) return -1;
        return zqtest::within(text, [] { return clp_bp_execute(1); });
    }
    // A parameter of the one database's db.cfg, or of the instance's dbm.cfg.
    std::string dbValue(const char* name) const { return valueIn("db.cfg", kvt::inst::ConfigScope::Database, name); }
    std::string dbmValue(const char* name) const {
        return valueIn("dbm.cfg", kvt::inst::ConfigScope::DatabaseManager, name);
    }
    std::string valueIn(const char* file, kvt::inst::ConfigScope scope, const char* name) const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(install().root()))
            if (entry.path().filename() == file) {
                kvt::inst::ConfigBlock block(scope);
                if (kvt::inst::readConfig(entry.path().string(), scope, block) != 0) return "(unreadable)";
                std::string value;
                return block.get(name, value) == 0 ? value : "(none)";
            }
        return "(no file)";
    }
    static bool shows(const std::string& text) { return clptest::screen().find(text) != std::string::npos; }
};

TEST_F(ClpConfigBackEnd, UpdateGetAndResetOfADatabasesConfiguration) {
    const std::string logfilsiz = dbValue("LOGFILSIZ"), logprimary = dbValue("LOGPRIMARY");
    ASSERT_EQ(statement("UPDATE DB CFG FOR A1 USING LOGFILSIZ 2000 LOGPRIMARY 10"), 0);
    EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, 0) << clptest::screen();
    EXPECT_EQ(dbValue("LOGFILSIZ"), "2000");
    EXPECT_EQ(dbValue("LOGPRIMARY"), "10");

    ASSERT_EQ(statement("GET DB CFG FOR A1"), 0);
    EXPECT_TRUE(shows("LOGFILSIZ = 2000\n")) << clptest::screen();
    EXPECT_TRUE(shows("LOGPRIMARY = 10\n")) << clptest::screen();
    ASSERT_EQ(statement("GET DB CFG FOR A1 SHOW DETAIL"), 0);
    EXPECT_TRUE(shows("LOGFILSIZ = 2000  2000\n")) << clptest::screen();

    ASSERT_EQ(statement("RESET DB CFG FOR A1"), 0);
    EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, 0) << clptest::screen();
    EXPECT_EQ(dbValue("LOGFILSIZ"), logfilsiz);
    EXPECT_EQ(dbValue("LOGPRIMARY"), logprimary);
}

// Words are stored as their codes, and an update is all or none: a value
// that the parameter refuses, or AUTOMATIC, which no parameter takes here,
// changes nothing.
TEST_F(ClpConfigBackEnd, AnUpdateAppliesEveryMarkedParameterOrNone) {
    ASSERT_EQ(statement("UPDATE DB CFG FOR A1 USING AUTORESTART OFF TRACKMOD ON"), 0);
    EXPECT_EQ(dbValue("AUTORESTART"), "OFF");
    EXPECT_EQ(dbValue("TRACKMOD"), "ON");
    const std::string before = dbValue("LOGPRIMARY");
    for (const char* refused : {"UPDATE DB CFG FOR A1 USING LOGPRIMARY 11 MAXAPPLS AUTOMATIC",
                                "UPDATE DB CFG FOR A1 USING LOGPRIMARY 11 LOGSECOND -5",
                                "UPDATE DB CFG FOR NOSUCH USING LOGPRIMARY 11"}) {
        statement(refused);
        EXPECT_LT(clp_cmdcb_sqlca().sqlcode, 0) << refused << "\n" << clptest::screen();
        EXPECT_EQ(dbValue("LOGPRIMARY"), before) << refused;
    }
}

TEST_F(ClpConfigBackEnd, TheDatabaseManagersConfiguration) {
    ASSERT_EQ(forwarded("UPDATE DBM CFG USING NUMDB 3 DIR_CACHE NO SYSADM_GROUP admins"), 0);
    EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, 0) << clptest::screen();
    EXPECT_EQ(dbmValue("NUMDB"), "3");
    EXPECT_EQ(dbmValue("DIR_CACHE"), "OFF");
    EXPECT_EQ(dbmValue("SYSADM_GROUP"), "admins");
    ASSERT_EQ(statement("GET DBM CFG SHOW DETAIL"), 0);
    EXPECT_TRUE(shows("NUMDB = 3  3\n")) << clptest::screen();
    ASSERT_EQ(statement("RESET DBM CFG"), 0);
    EXPECT_EQ(dbmValue("NUMDB"), "8");
    EXPECT_EQ(dbmValue("SYSADM_GROUP"), "");
}

// Every parameter of the two lists names one of the parameter table, by its
// own keyword or another of its marker.
TEST_F(ClpConfigBackEnd, EveryListKeywordHasAParameter) {
    for (const ClpCfgParam& p : clp_cfg_params()) {
        if (p.list == ClpCfgList::ADMIN) continue;
        const auto scope = p.list == ClpCfgList::DB ? kvt::inst::ConfigScope::Database : kvt::inst::ConfigScope::DatabaseManager;
        bool found = false;
        for (const ClpCfgParam& q : clp_cfg_params())
            if (q.list == p.list && q.marker == p.marker) found = found || kvt::inst::findParam(scope, q.name) != nullptr;
        EXPECT_TRUE(found) << p.name;
    }
}

}  // namespace
