// The CLI settings stores: the system store of the instance and the user's
// store stay apart, every change is written and mirrored, unsafe text is
// refused with the file unchanged, and the optimisation sets are listed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CfgTesting.h"
#include "cfgsettings.h"
#include "sqle.h"

namespace {

using kvtcfgtest::answerOf;
using kvtcfgtest::ListHolder;

// A missing file reads as empty text, so a check that some text is absent also passes when there
// is no file.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The groups a store holds, as "group:name=value" lines in order.
std::vector<std::string> storeLines(CFG_CLI_ODBC_T kind) {
    // Reads the store anew from its file, so the result shows what was written and not what
    // another cfgINIfile holds in memory. A store without any groups answers 0 as well and gives
    // no lines.
    cfgINIfile file;
    sqlca ca{};
    EXPECT_EQ(file.readFile(kind, &ca), 0);
    std::vector<std::string> lines;
    for (cfgGroup* group = file.groups->first(); group; group = file.groups->next()) {
        // The group's name comes first on a line of its own, so a group without parameters still
        // shows. SAMPLE with one alias gives SAMPLE and then SAMPLE:DBALIAS=SAMPLE.
        lines.push_back(group->name);
        for (cfgINIparam* param = group->params->first(); param; param = group->params->next())
            lines.push_back(std::string(group->name) + ":" + param->name + "=" + param->value);
    }
    return lines;
}

class CfgIni : public testing::Test {
protected:
    // Points the user's store into the scratch folder, so a test never reads or changes the
    // settings of whoever runs it. The members are built before SetUp, so the folder's path is
    // known here.
    void SetUp() override { setenv("KVT_USER_CLI_INI", userFile().c_str(), 1); }
    // Also runs after a failed assertion, so a moved system store can't carry over into the next
    // test. Unsetting a variable that was never set does no harm.
    void TearDown() override {
        unsetenv("KVT_USER_CLI_INI");
        unsetenv("KVTCLIINIPATH");
    }
    std::string userFile() const { return scratch_.file("user.ini"); }
    std::string systemFile() const { return instance_.layout().cliIni(); }

    // Opens the store and adds a group with its parameters.
    void addSource(CFG_CLI_ODBC_T kind, const char* group, const std::vector<std::pair<const char*, const char*>>& params) {
        cfgINIfile file;
        sqlca ca{};
        // Reading comes first, since a cfgINIfile that has read no store refuses changes. A failed
        // ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_EQ(file.readFile(kind, &ca), 0);
        ASSERT_EQ(file.createGroup(group, &ca), 0);
        for (const auto& [name, value] : params)
            ASSERT_EQ(file.createParameter(static_cast<uint16_t>(kind), group, name, value, &ca), 0) << name;
    }

    kvtcfgtest::CfgInstance instance_;
    zqtest::ScratchFolder scratch_{"cfgini"};
};

// Checks both directions: each store gives back its own groups alone, and the user's file holds no
// trace of the system's.
TEST_F(CfgIni, SystemAndUserStoresStayApartInTheirFiles) {
    addSource(CFG_CLI_ODBC_SYSTEM, "SAMPLE", {{"DBALIAS", "SAMPLE"}, {"PWD", "secret"}});
    addSource(CFG_CLI_ODBC_USER, "MINE", {{"DBALIAS", "MYDB"}});
    EXPECT_EQ(storeLines(CFG_CLI_ODBC_SYSTEM),
              (std::vector<std::string>{"SAMPLE", "SAMPLE:DBALIAS=SAMPLE", "SAMPLE:PWD=secret"}));
    EXPECT_EQ(storeLines(CFG_CLI_ODBC_USER), (std::vector<std::string>{"MINE", "MINE:DBALIAS=MYDB"}));
    EXPECT_NE(contentOf(systemFile()).find("[SAMPLE]"), std::string::npos);
    EXPECT_EQ(contentOf(userFile()).find("SAMPLE"), std::string::npos);
    // Either may hold a password.
    for (const std::string& path : {systemFile(), userFile()}) {
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        // The mask keeps the permission bits and drops the file type. 0600 lets the owner read and
        // write and nobody else do either.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }
    // KVTCLIINIPATH moves the system store to a folder of its own.
    setenv("KVTCLIINIPATH", scratch_.folder("elsewhere").c_str(), 1);
    EXPECT_TRUE(storeLines(CFG_CLI_ODBC_SYSTEM).empty());
    addSource(CFG_CLI_ODBC_SYSTEM, "OTHER", {});
    EXPECT_NE(contentOf(scratch_.file("elsewhere/kvtcli.ini")).find("[OTHER]"), std::string::npos);
    EXPECT_EQ(contentOf(systemFile()).find("OTHER"), std::string::npos);
}

// A change has to show up in two places, so each is checked twice: in the groups held by this
// object, and in the file through a fresh read by storeLines.
TEST_F(CfgIni, ChangesAreWrittenAndMirroredInTheGroupsHeld) {
    addSource(CFG_CLI_ODBC_SYSTEM, "A", {{"TXNISOLATION", "1"}});
    addSource(CFG_CLI_ODBC_SYSTEM, "B", {{"X", "1"}});
    cfgINIfile file;
    sqlca ca{};
    ASSERT_EQ(file.readFile(CFG_CLI_ODBC_SYSTEM, &ca), 0);
    // A parameter of another case is the same parameter.
    ASSERT_EQ(file.createParameter(CFG_CLI_ODBC_SYSTEM, "a", "txnisolation", "8", &ca), 0);
    EXPECT_STREQ(file.findGroup("A")->value("TXNISOLATION"), "8");
    // Index 0 is the group's own line, A, so index 1 is its first parameter. Its name has kept the
    // case of the first writing, although the change came as txnisolation.
    EXPECT_EQ(storeLines(CFG_CLI_ODBC_SYSTEM)[1], "A:TXNISOLATION=8");
    ASSERT_EQ(file.deleteGroup(CFG_CLI_ODBC_SYSTEM, "a", &ca), 0);
    EXPECT_EQ(file.findGroup("A"), nullptr);
    EXPECT_EQ(storeLines(CFG_CLI_ODBC_SYSTEM), (std::vector<std::string>{"B", "B:X=1"}));
    const auto missing = answerOf([&](sqlca* c) { return file.deleteGroup(CFG_CLI_ODBC_SYSTEM, "NONE", c); });
    EXPECT_EQ(missing.rc, CFG_RC_DSN_NOT_FOUND);
    EXPECT_EQ(missing.ca.sqlcode, CFG_RC_DSN_NOT_FOUND);
    // A change names the store it was read from.
    EXPECT_EQ(file.deleteAllGroups(CFG_CLI_ODBC_USER, &ca), SQLE_RC_PARAMETER_NOT_VALID);
    ASSERT_EQ(file.deleteAllGroups(CFG_CLI_ODBC_SYSTEM, &ca), 0);
    EXPECT_EQ(file.groups->count, 0);
    EXPECT_TRUE(storeLines(CFG_CLI_ODBC_SYSTEM).empty());
    // Without a read there is no store that a change could go to, so it is refused in the same
    // way.
    cfgINIfile unread;
    EXPECT_EQ(unread.createGroup("C", &ca), SQLE_RC_PARAMETER_NOT_VALID);
}

// The file is made of lines, so a text that ends a line or looks like a group header could add
// settings nobody asked for. With the value v, a line break and Y=1, the file would gain a
// parameter Y.
TEST_F(CfgIni, TextThatCouldForgeALineIsRefusedAndNothingWritten) {
    addSource(CFG_CLI_ODBC_SYSTEM, "SAMPLE", {{"DBALIAS", "SAMPLE"}});
    const std::string before = contentOf(systemFile());
    const struct {
        const char* group;
        const char* name;
        const char* value;
        const char* field;
    } cases[] = {
        {"S\nX", "K", "v", "group"},     {"S\r", "K", "v", "group"},      {"[S", "K", "v", "group"},
        {"S]", "K", "v", "group"},       {"", "K", "v", "group"},         {"SAMPLE", "K=1", "v", "name"},
        {"SAMPLE", "[K", "v", "name"},   {"SAMPLE", ";K", "v", "name"},   {"SAMPLE", "K\n", "v", "name"},
        {"SAMPLE", " K", "v", "name"},   {"SAMPLE", "K", "v\r\n[X]", "value"}, {"SAMPLE", "K", "v\nY=1", "value"},
    };
    cfgINIfile file;
    sqlca ca{};
    ASSERT_EQ(file.readFile(CFG_CLI_ODBC_SYSTEM, &ca), 0);
    for (const auto& c : cases) {
        const auto refused =
            answerOf([&](sqlca* a) { return file.createParameter(CFG_CLI_ODBC_SYSTEM, c.group, c.name, c.value, a); });
        EXPECT_EQ(refused.rc, SQLE_RC_PARAMETER_NOT_VALID) << c.group << "/" << c.name;
        EXPECT_EQ(std::string(refused.ca.sqlerrmc, refused.ca.sqlerrml), c.field) << c.group << "/" << c.name;
    }
    EXPECT_EQ(file.createGroup("[X", &ca), SQLE_RC_PARAMETER_NOT_VALID);
    // One comparison after all the refusals: none of them may have changed a byte.
    EXPECT_EQ(contentOf(systemFile()), before);
}

TEST_F(CfgIni, TheOptimisationSetsAreTheGroupsOfTheInstallsFile) {
    cfgList<cfgString>* list = nullptr;
    sqlca ca{};
    // Without the file the call succeeds with an empty list. That list goes to its own holder, so
    // the variable can be used again for the second call.
    ASSERT_EQ(cfgGetODBCOptimizeList(&list, &ca), 0);  // no file: no sets
    ListHolder<cfgString> none(list);
    EXPECT_EQ(none->count, 0);
    std::filesystem::create_directories(std::string(getenv("KVT_INSTALL_PATH")) + "/cfg");
    // The text mixes both kinds of line ends, a comment and a blank line. The names must come back
    // as FAST and SAFE, and the value as 1, without a carriage return at the end.
    std::ofstream(std::string(getenv("KVT_INSTALL_PATH")) + "/cfg/" CFG_OPTIMIZE_FILE)
        << "; optimisation sets\r\n[FAST]\r\nDEFERREDPREPARE=1\r\n\r\n[SAFE]\nTXNISOLATION=8\n";
    ASSERT_EQ(cfgGetODBCOptimizeList(&list, &ca), 0);
    ListHolder<cfgString> sets(list);
    ASSERT_EQ(sets->count, 2);
    EXPECT_STREQ(sets->first()->text(), "FAST");
    EXPECT_STREQ(sets->next()->text(), "SAFE");
    cfgINIfile file;
    // This form of readFile takes a file name instead of a store. Groups and parameters are found
    // in any letter case here too.
    ASSERT_EQ(file.readFile(CFG_OPTIMIZE_FILE, &ca), 0);
    EXPECT_STREQ(file.findGroup("fast")->value("deferredprepare"), "1");
    EXPECT_EQ(cfgIsODBCInstalled(), 1);
}

TEST_F(CfgIni, ADataSourceRecordOwnsItsParametersAndCopiesShareNothing) {
    cfgCliDsn source;
    EXPECT_EQ(source.kind, CFG_CLI_ODBC_SYSTEM);
    ASSERT_NE(source.params, nullptr);
    source.setName("SAMPLE");
    ASSERT_EQ(source.addParm("DBALIAS", "SAMPLE"), 0);
    ASSERT_EQ(source.addParm("PATCH1", "4"), 0);
    source.text = "FAST";
    // Copied before the removal, so the copy must still have two parameters when the source is
    // down to one.
    cfgCliDsn copy(source);
    EXPECT_EQ(source.removeParm("dbalias"), 0);
    // An unknown name answers -1 and leaves the list as it is; the count of 1 comes from removing
    // DBALIAS alone.
    EXPECT_EQ(source.removeParm("NONE"), -1);
    EXPECT_EQ(source.params->count, 1);
    ASSERT_EQ(copy.params->count, 2);
    EXPECT_STREQ(copy.params->first()->name, "DBALIAS");
    EXPECT_STREQ(copy.text.text(), "FAST");
    EXPECT_EQ(source.optimize(), 0);
    // The assignment replaces the copy's two parameters by the source's one and does not add to
    // them. The list must again be the copy's own, since each record releases the one it holds.
    copy = source;
    EXPECT_EQ(copy.params->count, 1);
    EXPECT_NE(copy.params, source.params);
}

}  // namespace
