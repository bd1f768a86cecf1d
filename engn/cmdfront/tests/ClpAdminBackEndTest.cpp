// The administration commands that the back-end peer carries out itself,
// through the front end's handlers and a real kvtbp: ATTACH, GET INSTANCE
// and DETACH against a running test instance, FORCE APPLICATION, SET CLIENT
// kept for QUERY CLIENT, PING's timed round trips to the current database
// and DROP DATABASE of a database that the administration interface made.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>

#include "ClpBackEndRig.h"
#include "targetpaths.h"
#include "TestDataSources.h"
#include "clpparser.h"
#include "sqle.h"

namespace {

namespace fs = std::filesystem;

class ClpAdminBackEnd : public clptest::ClpBackEndTest {
protected:
    void SetUp() override {
        ClpBackEndTest::SetUp();
        // The node processes of the instance, beside the back end.
        for (const char* program : {KVT_INSTD, ZQ_SERVICE_TOOL})
            fs::create_symlink(program, fs::path(install().install()) / "bin" / fs::path(program).filename());
        fs::create_directories(fs::path(install().install()) / "lib");
        fs::create_symlink(KVT_SYS_LIBRARY, fs::path(install().install()) / "lib" / fs::path(KVT_SYS_LIBRARY).filename());
        zqtest::odbcFolder();
        setenv("KVT_DEFAULT_STORE", "sqlite", 1);
        sqlo_force_refresh_env();
    }
    void TearDown() override {
        sqlca ca;
        sqledrpd_api("SAMPLE", "", &ca);
        unsetenv("KVT_DEFAULT_STORE");
        ClpBackEndTest::TearDown();
    }
    // Parses a statement and runs its handler, as the statement loop does;
    // answers the SQL code that cmdcb_sqlca then holds.
    int32_t statement(const std::string& text) {
        std::snprintf(clp_cmd_text, sizeof clp_cmd_text, "%s", text.c_str());
        clptest::screen().clear();
        const int parsed = clp_parse_statement();
        EXPECT_EQ(parsed, 0) << text;
        if (parsed != 0) return clp_cmdcb_sqlca().sqlcode;
        EXPECT_EQ(zqtest::within(text, [] { return clp_handler_of(clp_cmd_id())(); }), 0) << text;
        noteBackEnd();
        return clp_cmdcb_sqlca().sqlcode;
    }
    static int32_t startInstance() {
        kvtStartRequest request{};
        sqlca ca;
        kvtInstanceStart(SQLE_API_VERSION, &request, &ca);
        return ca.sqlcode;
    }
    static std::string processUser() {
        const passwd* pw = getpwuid(geteuid());
        std::string name = pw ? pw->pw_name : "";
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }
    static std::string fileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(ClpAdminBackEnd, AttachShowsTheDisplayGetInstanceNamesItAndDetachEnds) {
    fresh("");
    // Not started yet: the node's answer, and no display.
    EXPECT_EQ(statement("ATTACH TO KVTT"), SQLE_RC_NOT_STARTED);
    EXPECT_FALSE(shows(message(kClpCatalogue, 4750)));
    ASSERT_EQ(startInstance(), 0);
    EXPECT_EQ(statement("ATTACH TO KVTT"), 0) << clptest::screen();
    EXPECT_TRUE(shows(message(kClpCatalogue, 4750))) << clptest::screen();
    EXPECT_TRUE(shows(message(kClpCatalogue, 4752, {processUser()}))) << clptest::screen();
    EXPECT_TRUE(shows(message(kClpCatalogue, 4753, {"KVTT"}))) << clptest::screen();
    EXPECT_EQ(clp_cmdcb_text(CLPF_cmdcb_instance), "KVTT");
    EXPECT_EQ(clp_cmdcb_text(CLPF_cmdcb_instance_authid), processUser());
    EXPECT_EQ(statement("GET INSTANCE"), 0);
    EXPECT_TRUE(shows(message(kClpCatalogue, 4650, {"KVTT    "}))) << clptest::screen();
    EXPECT_EQ(statement("FORCE APPLICATION ALL"), 0) << clptest::screen();
    EXPECT_EQ(statement("DETACH"), 0);
    EXPECT_EQ(clp_cmdcb_text(CLPF_cmdcb_instance_authid), "");
    EXPECT_EQ(statement("DETACH"), SQLE_RC_NOT_ATTACHED);
    // ATTACH with a new password: the interface changes none.
    EXPECT_EQ(statement("ATTACH TO KVTT USER U USING P NEW A CONFIRM A"), -1297);
    // The passwords went to the back end masked in its capture, and did not
    // come back in its answer.
    const std::string block = lastCaptured("cmdcb-2.bin");
    EXPECT_EQ(capturedText(block, 0x40a), "*");
    EXPECT_EQ(text(0x40a), "");
    EXPECT_EQ(text(0x41d), "");
}

TEST_F(ClpAdminBackEnd, SetClientIsKeptAndQueryClientListsTheSettings) {
    fresh("");
    EXPECT_EQ(statement("QUERY CLIENT"), 0);
    EXPECT_TRUE(shows("CONNECT = 1")) << clptest::screen();
    EXPECT_TRUE(shows("SQLRULES = KVT")) << clptest::screen();
    EXPECT_EQ(statement("SET CLIENT CONNECT 2 SQLRULES STD CONNECT_NODE CATALOG_NODE"), 0);
    EXPECT_EQ(statement("QUERY CLIENT"), 0);
    for (const char* line : {"CONNECT = 2", "SQLRULES = STD", "DISCONNECT = EXPLICIT", "SYNCPOINT = ONEPHASE",
                             "CONNECT_DBPARTITIONNUM = CATALOG_DBPARTITIONNUM", "ATTACH_DBPARTITIONNUM = -1"})
        EXPECT_TRUE(shows(line)) << line << "\n" << clptest::screen();
}

TEST_F(ClpAdminBackEnd, PingTimesRoundTripsAndDropDatabaseLeavesNothing) {
    sqlca ca;
    ASSERT_EQ(sqlecrea("sample", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca), 0) << ca.sqlcode;
    fresh("");
    // Without a current database there is nothing to ping.
    EXPECT_EQ(statement("PING SAMPLE"), -1024);
    EXPECT_EQ(statement("CONNECT TO SAMPLE"), 0) << clptest::screen();
    EXPECT_EQ(statement("PING SAMPLE 3 TIMES"), 0) << clptest::screen();
    EXPECT_EQ(count("Round trip"), 3u) << clptest::screen();
    EXPECT_TRUE(shows("Round trip 3 of 3: ")) << clptest::screen();
    EXPECT_EQ(statement("CONNECT RESET"), 0) << clptest::screen();

    EXPECT_EQ(statement("DROP DATABASE SAMPLE"), 0) << clptest::screen();
    EXPECT_FALSE(fs::exists(install().layout().databaseFolder(0, 1)));
    EXPECT_EQ(fileText(getenv("ODBCINI")).find("[SAMPLE]"), std::string::npos);
    // The directory entry went too: the alias is unknown now.
    EXPECT_EQ(statement("DROP DATABASE SAMPLE"), SQLE_RC_ALIAS_NOT_FOUND);
}

}  // namespace
