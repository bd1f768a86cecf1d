// The ODBC data-source handlers over unixODBC for real: CATALOG and
// UNCATALOG through the installer and the product's driver entry (whose
// setup library writes odbc.ini), LIST through the driver manager, and what
// odbcinst itself then sees. The process's ODBC folder is the tests' own:
// system sources in its odbc.ini, user sources in a file of their own.
#include <cstdio>
#include <fstream>

#include "ClpTestRig.h"
#include "KvtTestInstall.h"
#include "TestDataSources.h"
#include "ScratchFolder.h"
#include "clphandlers.h"
#include "clpparser.h"
#include "sqlomsg.h"

namespace {

// The user sources' file, named before the process's first ODBC call.
const std::string& userSources() {
    static const std::string path = [] {
        const std::string file = zqtest::odbcFolder() + "/user.odbc.ini";
        std::ofstream{file};
        setenv("ODBCINI", file.c_str(), 1);
        return file;
    }();
    return path;
}

class ClpOdbc : public clptest::ClpTest {
protected:
    void SetUp() override {
        userSources();
        clptest::ClpTest::SetUp();
        clp_options_defaults();
    }
    // Runs the handler of `id` on a record of scope and name.
    int run(int32_t id, uint32_t scope, const std::string& name) {
        clp_set_cmd_id(id);
        cmd_name = clp_command_info(id).name;
        kvtPut32(cmdcb, sizeof cmdcb, clp_parm_field(0x0, 4), scope);
        clp_put_cmdcb_text(clp_parm_field(0x4, 33), name);
        return clp_handler_of(id)();
    }
    static std::string message(int32_t number, std::initializer_list<std::string> tokens = {}) {
        char text[4096];
        clp_format(text, sizeof text, 0, kClpCatalogue, clp_message_sqlca(number, tokens));
        std::string out = text;
        return out.substr(0, out.find('\n'));
    }
    static bool shows(const std::string& text) { return clptest::screen().find(text) != std::string::npos; }
    // What `odbcinst -q -s` lists: both kinds, or with `search`
    // (ODBC_SYSTEM_DSN, ODBC_USER_DSN) one.
    static std::string odbcinst(const char* search = nullptr) {
        const std::string command = (search ? std::string("ODBCSEARCH=") + search + " " : "") + "odbcinst -q -s 2>&1";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
            pclose(pipe);
        }
        return out;
    }
    std::string line(const std::string& name) const {
        char text[400];
        std::snprintf(text, sizeof text, "%-32s %s\n", name.c_str(), zqtest::kKvtOdbcDriver);
        return text;
    }

    const zqtest::KvtTestInstall m_install{1, {}, {}};
};

constexpr uint32_t kUser = 1, kSystem = 2;

TEST_F(ClpOdbc, CataloguedSourcesAreListedByBothAndUncatalogueRemovesThem) {
    ASSERT_EQ(run(CLP_CMD_CATALOG_ODBC, kSystem, "s1"), 0) << clptest::screen();
    EXPECT_TRUE(shows(message(1000, {"CATALOG SYSTEM ODBC DATA SOURCE"}))) << clptest::screen();
    ASSERT_EQ(run(CLP_CMD_CATALOG_ODBC, kUser, "u1"), 0) << clptest::screen();
    EXPECT_TRUE(shows(message(1000, {"CATALOG USER ODBC DATA SOURCE"}))) << clptest::screen();
    EXPECT_NE(odbcinst().find("[s1]"), std::string::npos) << odbcinst();
    EXPECT_NE(odbcinst().find("[u1]"), std::string::npos) << odbcinst();
    EXPECT_NE(odbcinst("ODBC_SYSTEM_DSN").find("[s1]"), std::string::npos) << odbcinst("ODBC_SYSTEM_DSN");
    EXPECT_EQ(odbcinst("ODBC_SYSTEM_DSN").find("[u1]"), std::string::npos) << odbcinst("ODBC_SYSTEM_DSN");
    EXPECT_NE(odbcinst("ODBC_USER_DSN").find("[u1]"), std::string::npos) << odbcinst("ODBC_USER_DSN");
    EXPECT_EQ(odbcinst("ODBC_USER_DSN").find("[s1]"), std::string::npos) << odbcinst("ODBC_USER_DSN");

    struct Row {
        uint32_t scope;
        const char* name;
        int32_t header;
    } rows[] = {{kSystem, "s1", 4661}, {kUser, "u1", 4660}};
    for (const Row& r : rows) {
        clptest::screen().clear();
        ASSERT_EQ(run(CLP_CMD_LIST_ODBC, r.scope, ""), 0) << clptest::screen();
        const std::string expected = message(r.header) + "\n" + message(4662) + "\n" + message(4663) + "\n" + line(r.name);
        // The texts of 4662 and 4663 end their lines.
        EXPECT_EQ(clptest::screen(), expected);
    }
    EXPECT_STREQ(cmd_name, "LIST USER ODBC DATA SOURCES");

    ASSERT_EQ(run(CLP_CMD_UNCATALOG_ODBC, kSystem, "s1"), 0);
    EXPECT_TRUE(shows(message(1000, {"UNCATALOG SYSTEM ODBC DATA SOURCE"}))) << clptest::screen();
    ASSERT_EQ(run(CLP_CMD_UNCATALOG_ODBC, kUser, "u1"), 0);
    EXPECT_EQ(odbcinst("ODBC_SYSTEM_DSN").find("[s1]"), std::string::npos);
    EXPECT_EQ(odbcinst("ODBC_USER_DSN").find("[u1]"), std::string::npos);
    for (uint32_t scope : {kSystem, kUser}) {
        clptest::screen().clear();
        EXPECT_EQ(run(CLP_CMD_LIST_ODBC, scope, ""), 0);
        EXPECT_EQ(clptest::screen(), message(1037) + "\n") << scope;
    }
}

// The statements as typed, through the front end's grammar: the user kind
// is the default, SYSTEM names the other; each LIST shows its own kind.
TEST_F(ClpOdbc, TheStatementsCatalogAndUncatalogAsTyped) {
    clpSetBackEndConnectForTests([] { return 0; });
    clpSetGrammarForTests(nullptr);
    const auto run = [](std::string script) {
        const zqtest::ScratchFolder files{"clpodbcscript"};
        std::vector<std::string> words{"clp", "-f", files.write("script.clp", script)};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        sqlca result{};
        return clp_api(static_cast<int>(argv.size()), argv.data(), &result, 0, 0);
    };
    ASSERT_EQ(run("CATALOG SYSTEM ODBC DATA SOURCE s1\nCATALOG ODBC DATA SOURCE u1\n"), 0) << clptest::screen();
    EXPECT_NE(odbcinst("ODBC_SYSTEM_DSN").find("[s1]"), std::string::npos) << odbcinst("ODBC_SYSTEM_DSN");
    EXPECT_NE(odbcinst("ODBC_USER_DSN").find("[u1]"), std::string::npos) << odbcinst("ODBC_USER_DSN");
    EXPECT_TRUE(shows(message(1000, {"CATALOG SYSTEM ODBC DATA SOURCE"}))) << clptest::screen();
    EXPECT_TRUE(shows(message(1000, {"CATALOG USER ODBC DATA SOURCE"}))) << clptest::screen();
    clptest::screen().clear();
    ASSERT_EQ(run("LIST SYSTEM ODBC DATA SOURCES\n"), 0);
    EXPECT_TRUE(shows(message(4661) + "\n")) << clptest::screen();
    EXPECT_TRUE(shows(line("s1"))) << clptest::screen();
    EXPECT_FALSE(shows(line("u1"))) << clptest::screen();
    clptest::screen().clear();
    ASSERT_EQ(run("LIST ODBC DATA SOURCES\n"), 0);
    EXPECT_TRUE(shows(message(4660) + "\n")) << clptest::screen();
    EXPECT_TRUE(shows(line("u1"))) << clptest::screen();
    EXPECT_FALSE(shows(line("s1"))) << clptest::screen();
    ASSERT_EQ(run("UNCATALOG SYSTEM ODBC DATA SOURCE s1\nUNCATALOG ODBC DATA SOURCE u1\n"), 0) << clptest::screen();
    EXPECT_EQ(odbcinst().find("[s1]"), std::string::npos) << odbcinst();
    EXPECT_EQ(odbcinst().find("[u1]"), std::string::npos) << odbcinst();
    clptest::screen().clear();
    ASSERT_EQ(run("LIST SYSTEM ODBC DATA SOURCES\n"), 0);
    EXPECT_TRUE(shows(message(1037) + "\n")) << clptest::screen();
    EXPECT_FALSE(shows(message(4661))) << clptest::screen();
}

// A name of the full 32 characters stands in its column with one blank
// after it; several sources are listed one a line.
TEST_F(ClpOdbc, NamesFillThirtyTwoColumnsAndOneBlank) {
    const std::string full(32, 'n');
    ASSERT_EQ(run(CLP_CMD_CATALOG_ODBC, kUser, full), 0);
    ASSERT_EQ(run(CLP_CMD_CATALOG_ODBC, kUser, "short"), 0);
    clptest::screen().clear();
    ASSERT_EQ(run(CLP_CMD_LIST_ODBC, kUser, ""), 0);
    EXPECT_TRUE(shows(full + " " + zqtest::kKvtOdbcDriver + "\n")) << clptest::screen();
    EXPECT_TRUE(shows(line("short"))) << clptest::screen();
    EXPECT_EQ(run(CLP_CMD_UNCATALOG_ODBC, kUser, full), 0);
    EXPECT_EQ(run(CLP_CMD_UNCATALOG_ODBC, kUser, "short"), 0);
}

// The installer's refusal (a name that a section of odbc.ini cannot hold,
// a source that is not there) is 1036 with the command's name, result 1,
// and the exit bits stay as they were.
TEST_F(ClpOdbc, AnInstallerRefusalIsReportedWith1036) {
    const std::string before = zqtest::odbcFolder();
    struct Row {
        int32_t id;
        uint32_t scope;
        const char* name;
        const char* command;
    } rows[] = {
        {CLP_CMD_CATALOG_ODBC, kSystem, "bad]name", "CATALOG SYSTEM ODBC DATA SOURCE"},
        {CLP_CMD_CATALOG_ODBC, kUser, "", "CATALOG USER ODBC DATA SOURCE"},
    };
    for (const Row& r : rows) {
        clptest::screen().clear();
        EXPECT_EQ(run(r.id, r.scope, r.name), 1) << r.name;
        EXPECT_TRUE(shows(message(1036, {r.command}))) << clptest::screen();
        EXPECT_EQ(clp_exit_flags.load(), 0u);
    }
    EXPECT_EQ(odbcinst("ODBC_SYSTEM_DSN").find("bad"), std::string::npos) << odbcinst("ODBC_SYSTEM_DSN");
}

}  // namespace
