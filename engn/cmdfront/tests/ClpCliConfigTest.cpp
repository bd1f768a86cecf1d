// The CLI configuration's handlers in whole invocations: UPDATE CLI
// CONFIGURATION writes its pairs into the settings file of its level, GET
// CLI CONFIGURATION shows the sections of both levels (the user's marked,
// passwords hidden), a write that fails stops the update, and the global
// level answers that there is no directory server.
#include <fstream>
#include <sstream>

#include "ClpTestRig.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "clpparser.h"
#include "inifile.h"
#include "kvtfault.h"
#include "sqle.h"
#include "sqloinst.h"
#include "sqlomsg.h"

namespace {

class ClpCliConfigHandler : public clptest::ClpTest {
protected:
    void SetUp() override {
        clptest::ClpTest::SetUp();
        clpSetBackEndConnectForTests([] { return 0; });
        clpSetGrammarForTests(nullptr);
        unsetenv("KVTCLIINIPATH");
        setenv("KVT_USER_CLI_INI", userFile().c_str(), 1);
    }
    void TearDown() override {
        kvtFaultReset();
        unsetenv("KVT_USER_CLI_INI");
        clptest::ClpTest::TearDown();
    }
    std::string userFile() const { return m_files.file("user.kvtcli.ini"); }
    std::string instanceFile() const { return m_install.layout().cliIni(); }

    // The statements of `script`, one a line, in one invocation.
    int run(const std::string& script) {
        std::vector<std::string> words{"clp", "-f", m_files.write("script.clp", script)};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        return clp_api(static_cast<int>(argv.size()), argv.data(), &m_result, 0, 0);
    }
    static std::string message(const char* catalogue, int32_t number) {
        sqlca ca;
        clp_init_sqlca(&ca);
        ca.sqlcode = number;
        char text[4096];
        sqlaintp_api(text, sizeof text, 79, catalogue, &ca);
        std::string out = text;
        return out.substr(0, out.find_first_of("%\n"));
    }
    // Message `number` of kvtclp.mo with the command's name, its first line.
    static std::string named(int32_t number) {
        char text[4096];
        clp_format(text, sizeof text, 0, kClpCatalogue, clp_message_sqlca(number, {"UPDATE CLI CONFIGURATION"}));
        std::string out = text;
        return out.substr(0, out.find('\n'));
    }
    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    static std::optional<std::string> valueIn(const std::string& path, const char* section, const char* key) {
        kvt::inst::IniFile file;
        if (kvt::inst::readIni(path, file) != 0) return std::nullopt;
        return file.value(section, key);
    }

    sqlca m_result{};
    const zqtest::KvtTestInstall m_install{1, {}, {}};
    const zqtest::ScratchFolder m_files{"clpcliconfig"};
};

TEST_F(ClpCliConfigHandler, AnUpdateWritesItsPairsAndTheShowMarksUserSectionsAndHidesPasswords) {
    ASSERT_EQ(run("UPDATE CLI CFG FOR SECTION s USING ka va PWD secret kb NULL\n"
                  "UPDATE CLI CFG AT USER LEVEL FOR SECTION mine USING Password hidden kc vc\n"),
              0);
    EXPECT_EQ(m_result.sqlcode, 0);
    EXPECT_EQ(count(clptest::screen(), named(1000)), 2u) << clptest::screen();
    EXPECT_EQ(valueIn(instanceFile(), "s", "ka"), "va");
    EXPECT_EQ(valueIn(instanceFile(), "s", "PWD"), "secret");
    EXPECT_EQ(valueIn(instanceFile(), "s", "kb"), std::nullopt);  // NULL leaves no value
    EXPECT_EQ(valueIn(userFile(), "mine", "kc"), "vc");
    // Each update left one audit line, without a value of its pairs.
    std::ifstream audit(m_install.layout().logFolder() + "/kvtaudit.log");
    std::stringstream lines;
    lines << audit.rdbuf();
    EXPECT_EQ(count(lines.str(), "event=57 "), 2u) << lines.str();
    EXPECT_EQ(lines.str().find("secret"), std::string::npos);
    EXPECT_EQ(valueIn(instanceFile(), "mine", "kc"), std::nullopt);

    clptest::screen().clear();
    ASSERT_EQ(run("GET CLI CFG\n"), 0);
    const std::string shown = clptest::screen();
    const size_t mine = shown.find("mine [u]\n"), s = shown.find("Section: s\n");
    ASSERT_NE(mine, std::string::npos) << shown;
    ASSERT_NE(s, std::string::npos) << shown;
    EXPECT_LT(mine, s) << "the user's sections come first";
    EXPECT_NE(shown.find("   ka=va\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("   PWD=*****\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("   Password=*****\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("   kc=vc\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("hidden"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("kb="), std::string::npos) << shown;

    // One section of one level, unmarked at the instance's level.
    clptest::screen().clear();
    ASSERT_EQ(run("GET CLI CFG AT USER LEVEL FOR SECTION mine\nGET CLI CFG FOR SECTION s\n"), 0);
    EXPECT_NE(clptest::screen().find("Section: mine [u]\n"), std::string::npos) << clptest::screen();
    EXPECT_NE(clptest::screen().find("Section: s\n"), std::string::npos) << clptest::screen();
    EXPECT_EQ(clp_exit_flags.load(), 0u);
}

class ClpOutputLines : public ClpCliConfigHandler {};

// GET CLI CONFIGURATION shows each section as whole lines in order: a blank
// line, the section's title, its rule and its pairs, each ending in LF.
TEST_F(ClpOutputLines, GetCliConfigurationShowsWholeLinesInOrder) {
    ASSERT_EQ(run("UPDATE CLI CFG FOR SECTION s USING ka va kb vb\n"), 0);
    clptest::screen().clear();
    ASSERT_EQ(run("GET CLI CFG FOR SECTION s\n"), 0);
    const std::string rule = message(kClpCatalogue, 4251);
    ASSERT_FALSE(rule.empty());
    const std::string expected = "\nSection: s\n" + rule + "\n   ka=va\n   kb=vb\n";
    EXPECT_NE(clptest::screen().find(expected), std::string::npos) << clptest::screen();
    EXPECT_EQ(clptest::screen().find('\r'), std::string::npos) << clptest::screen();
}

TEST_F(ClpCliConfigHandler, MissingSectionsAreReportedWithBitFour) {
    struct Row {
        const char* statement;
        int32_t message;
    } rows[] = {{"GET CLI CFG\n", 1081}, {"GET CLI CFG FOR SECTION nothere\n", 1083}};
    for (const Row& r : rows) {
        clptest::screen().clear();
        ASSERT_EQ(run(r.statement), 0) << r.statement;
        EXPECT_NE(clptest::screen().find(message(kClpCatalogue, r.message)), std::string::npos) << clptest::screen();
        EXPECT_EQ(clp_exit_flags.load() & CLP_EXIT_ERROR, CLP_EXIT_ERROR) << r.statement;
    }
}

TEST_F(ClpCliConfigHandler, TheGlobalLevelAnswersThatThereIsNoDirectoryServer) {
    for (const char* statement : {"UPDATE CLI CFG AT GLOBAL LEVEL FOR SECTION s USING a b\n", "GET CLI CFG AT GLOBAL LEVEL\n"}) {
        clptest::screen().clear();
        run(statement);
        EXPECT_EQ(m_result.sqlcode, -3279) << statement;
        EXPECT_NE(clptest::screen().find(message(kSqlCatalogue, -3279)), std::string::npos) << clptest::screen();
    }
    EXPECT_EQ(valueIn(instanceFile(), "s", "a"), std::nullopt);
    EXPECT_EQ(valueIn(userFile(), "s", "a"), std::nullopt);
}

// No directory server runs here: the layer says so, and each directory
// call of the CLI settings answers that it is not enabled.
TEST_F(ClpCliConfigHandler, TheDirectoryCallsAnswerThatNoDirectoryIsEnabled) {
    EXPECT_EQ(sqloIsLdapEnabled(), 0);
    SQLO_LDAP_PREFERENCE preference{};
    char* none[] = {nullptr};
    EXPECT_EQ(sqloLdapSetValues("DSN - s", "KVTCLI", 0, none, none, 0, 0, 0), SQLO_LDAP_NOT_ENABLED);
    EXPECT_EQ(sqloLdapGetPreference_api(&preference), SQLO_LDAP_NOT_ENABLED);
    EXPECT_EQ(sqloLdapFindFirstPrefs_api(&preference), SQLO_LDAP_NOT_ENABLED);
    EXPECT_EQ(sqloLdapFindNextPrefs_api(&preference), SQLO_LDAP_NOT_ENABLED);
    EXPECT_EQ(preference.values, nullptr);
    sqloLdapFreeValue_api(nullptr);
    sqlca ca{};
    (void)sqleLdapMapErrorToSqlcode(23, &ca);
    EXPECT_EQ(ca.sqlcode, -3276);
}

// The second pair's write fails: the first stays written, the failure is
// reported once, and no success follows it.
TEST_F(ClpCliConfigHandler, AFailedWriteStopsTheUpdateAtThatPair) {
    ASSERT_EQ(run("UPDATE CLI CFG FOR SECTION s USING k0 v0\n"), 0);
    clptest::screen().clear();
    kvtFaultFailWrite(2, KVT_FAULT_WRITE_EIO);
    // The handler's result 1 ends the invocation's statements.
    EXPECT_EQ(run("UPDATE CLI CFG FOR SECTION s USING k1 v1 k2 v2 k3 v3\nGET CLI CFG\n"), 1);
    const std::string shown = clptest::screen();
    EXPECT_EQ(count(shown, named(1036)), 1u) << shown;
    EXPECT_EQ(shown.find(named(1000)), std::string::npos) << shown;
    EXPECT_EQ(valueIn(instanceFile(), "s", "k0"), "v0");
    EXPECT_EQ(valueIn(instanceFile(), "s", "k1"), "v1");
    EXPECT_EQ(valueIn(instanceFile(), "s", "k2"), std::nullopt);
    EXPECT_EQ(valueIn(instanceFile(), "s", "k3"), std::nullopt);
}

}  // namespace
