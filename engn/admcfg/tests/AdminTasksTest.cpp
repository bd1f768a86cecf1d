// The task table and the profile tasks of cfgServer on a test instance: the
// export into the work folder with its report and the name refusals, the
// imports of the work folder's file and of a named one, and the rows whose
// handling is their own.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "AdmcfgTesting.h"
#include "ScratchFolder.h"

namespace {

using namespace admcfgtest;

class AdminTasks : public AdmcfgTest {
protected:
    void SetUp() override {
        AdmcfgTest::SetUp();
        scratch_.write("services", "other 40000/tcp\n");
        setenv("ZQS_SERVICES", scratch_.file("services").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ZQS_SERVICES");
        AdmcfgTest::TearDown();
    }
    std::string workFolder() const { return instance_.layout().tmpFolder() + "/"; }
    template <class T>
    static std::string textOf(const T& object) {
        cfgString text;
        EXPECT_EQ(object.toString(text), 0);
        return text.text();
    }
    // The request of task 47: the profile's text (its name), then the kind.
    static std::string exportRequest(const std::string& name, const std::string& kind = "0") {
        cfgProfile profile;
        profile.setName(name.c_str());
        return textOf(profile) + kind + kSep;
    }
    static std::string nodeText(const char* name) {
        cfgNode node;
        node.setName(name);
        node.setTCPIPInfo("db.example", "50000", 0);
        return textOf(node);
    }
    bool nodeListed(const char* name) {
        const Served nodes = serve(74, "");
        EXPECT_EQ(nodes.result, 0) << nodes.message;
        return nodes.reply.find(name) != std::string::npos;
    }
    zqtest::ScratchFolder scratch_{"admintasks"};
};

TEST_F(AdminTasks, AnExportIsWrittenToTheWorkFolderAndReportedWithItsSize) {
    ASSERT_EQ(serve(9, nodeText("NODEA")).result, 0);
    const Served exported = serve(47, exportRequest("net.prf"));
    ASSERT_EQ(exported.result, 0) << exported.message;
    const std::string path = workFolder() + "net.prf";
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    const auto size = std::filesystem::file_size(path);
    EXPECT_EQ(exported.reply, path + kSep + std::to_string(size));
    // With flag 0 the separator of the report is "~".
    std::string request = exportRequest("net.prf");
    for (char& c : request) c = c == kSep ? '~' : c;
    EXPECT_EQ(serve(47, request, 0).reply, path + "~" + std::to_string(size));
    // Task 150 reads the selection and the lists after the kind: the node sections alone.
    cfgProfile selected;
    selected.setName("sel.prf");
    selected.selection.flags[CFG_SECTION_NODE] = 1;
    cfgList<cfgString> aliases;
    cfgList<cfgDBMCFG> parms;
    cfgString tail;
    ASSERT_EQ(selected.selection.toString(tail), 0);
    ASSERT_EQ(cfgToString(46, &aliases, tail), 0);
    ASSERT_EQ(cfgToString(14, &parms, tail), 0);
    ASSERT_EQ(selected.appc.toString(tail), 0);
    ASSERT_EQ(selected.netbios.toString(tail), 0);
    const Served chosen = serve(150, textOf(selected) + "1" + kSep + tail.text());
    ASSERT_EQ(chosen.result, 0) << chosen.message;
    std::ifstream in(workFolder() + "sel.prf");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("[NODE>NODEA]"), std::string::npos) << text;
}

TEST_F(AdminTasks, ANameThatIsNotAPlainFileNameIsRefusedWithoutAnExport) {
    const std::string tooLong(260, 'p');
    for (const std::string& name : {std::string("../up.prf"), std::string("a/b.prf"), std::string("c:x.prf"),
                                    std::string("a\\b.prf"), std::string(".."), std::string("x..y"),
                                    std::string("bell\x07.prf"), std::string(""), tooLong}) {
        SCOPED_TRACE(name);
        const Served refused = serve(47, exportRequest(name));
        EXPECT_EQ(refused.result, ADMCFG_RC_BAD_REQUEST);
        EXPECT_TRUE(refused.replyUntouched);
        EXPECT_TRUE(std::filesystem::is_empty(workFolder())) << "nothing was exported";
    }
    // A kind without digits exports as kind 0.
    EXPECT_EQ(serve(47, exportRequest("kind.prf", "none")).result, 0);
}

TEST_F(AdminTasks, TheImportsReadTheWorkFoldersFileOrANamedOne) {
    // Without "import.spf" the read's failure is the answer and nothing is imported.
    const Served missing = serve(48, "");
    EXPECT_NE(missing.result, 0);
    ASSERT_EQ(serve(9, nodeText("NODEA")).result, 0);
    ASSERT_EQ(serve(47, exportRequest("import.spf")).result, 0);
    std::filesystem::copy_file(workFolder() + "import.spf", workFolder() + "named.spf");
    for (int task : {48, 56}) {
        SCOPED_TRACE(task);
        ASSERT_EQ(serve(11, nodeText("NODEA")).result, 0);
        ASSERT_FALSE(nodeListed("NODEA"));
        const Served imported = serve(task, task == 56 ? workFolder() + "named.spf" : "");
        EXPECT_TRUE(imported.result == 0 || imported.result == CFGICA_RC_IMPORT_INCOMPLETE) << imported.message;
        EXPECT_TRUE(nodeListed("NODEA"));
    }
    // Task 56 takes only a regular file directly in the work folder, not through a link.
    ASSERT_EQ(serve(11, nodeText("NODEA")).result, 0);
    std::filesystem::copy_file(workFolder() + "import.spf", scratch_.file("outside.spf"));
    std::filesystem::create_symlink(scratch_.file("outside.spf"), workFolder() + "link.spf");
    std::filesystem::create_directory(workFolder() + "sub");
    std::filesystem::copy_file(workFolder() + "import.spf", workFolder() + "sub/deeper.spf");
    for (const std::string& path : {scratch_.file("outside.spf"), workFolder() + "link.spf",
                                    workFolder() + "sub/deeper.spf", workFolder() + "../tmp/named.spf",
                                    workFolder() + "sub"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(serve(56, path).result, ADMCFG_RC_BAD_REQUEST);
    }
    EXPECT_FALSE(nodeListed("NODEA"));
}

TEST_F(AdminTasks, RowsWithHandlingOfTheirOwn) {
    // Task 4 only notes the name.
    for (const char* text : {"", "any.prf"}) {
        const Served noted = serve(4, text);
        EXPECT_EQ(noted.result, 0);
        EXPECT_TRUE(noted.replyUntouched);
    }
    // Task 134: always five characters of "0" or "1".
    const Served flags = serve(134, "");
    ASSERT_EQ(flags.result, 0);
    EXPECT_EQ(flags.reply.size(), 5u);
    EXPECT_EQ(flags.reply.find_first_not_of("01"), std::string::npos);
    // Task 138: an entry that is there already counts as added, without texts.
    cfgbTCPIP tcpip;
    tcpip.setServiceName("kvtc_kvtt");
    tcpip.setPortNumber("50010");
    ASSERT_EQ(serve(138, textOf(tcpip)).result, 0);
    const Served again = serve(138, textOf(tcpip));
    EXPECT_EQ(again.result, 0);
    EXPECT_TRUE(again.messageUntouched);
    // Codes without an operation end their tasks with -3000.
    for (int task : {160, 183, 211, 214}) {
        SCOPED_TRACE(task);
        EXPECT_EQ(serve(task, task == 214 ? textOf(cfgbIPXSPX{}) : "").result, CFGICA_RC_INTERNAL);
    }
    // Task 111 reads the names without the code that has no operation.
    EXPECT_EQ(serve(111, "").result, 0);
    // Task 123 on an empty cache: 0 and no reply; a name too long for the field is refused.
    cfgDsnName name;
    name.setName("NOSUCH");
    const Served none = serve(123, textOf(name));
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(none.replyUntouched);
    EXPECT_EQ(serve(10, fields("TOOLONGALIAS")).result, ADMCFG_RC_BAD_REQUEST);
    EXPECT_EQ(serve(127, std::string(300, 'V')).result, ADMCFG_RC_BAD_REQUEST);
    // Tasks 10 and 127 to 129 read the first field only.
    EXPECT_EQ(serve(128, fields("NOSUCHVAR", "ignored")).result, serve(128, "NOSUCHVAR").result);
}

TEST_F(AdminTasks, RegistryVariablesAreSetAndChangedAtTheGivenLevel) {
    cfgReg variable;
    variable.setName("KVTCOMM");
    variable.setValue("TCPIP");
    ASSERT_EQ(serve(69, "7" + std::string(1, kSep) + textOf(variable)).result, 0);
    const Served local = serve(197, "");
    ASSERT_EQ(local.result, 0);
    EXPECT_NE(local.reply.find("TCPIP"), std::string::npos);
    cfgReg renamed;
    renamed.setName("KVTCOMM");
    renamed.setValue("TCPIP,NPIPE");
    ASSERT_EQ(serve(70, textOf(variable) + textOf(renamed) + "7" + kSep).result, 0);
    EXPECT_NE(serve(197, "").reply.find("TCPIP,NPIPE"), std::string::npos);
}

TEST_F(AdminTasks, AnExportThatCannotBeOpenedAgainAnswersByTheLayersCode) {
    // The report's open is the last open of the task: found by failing the
    // opens one after the other until the export is there and the report
    // failed (a failed open of the reload may be tolerated, so every number
    // is tried up to the bound).
    const std::string path = workFolder() + "open.prf";
    unsigned reportOpen = 0;
    for (unsigned n = 1; n < 400 && !reportOpen; ++n) {
        std::filesystem::remove(path);
        kvtFaultFailOpen(n, EIO);
        const Served tried = serve(47, exportRequest("open.prf"));
        kvtFaultReset();
        if (tried.result == CFGICA_RC_NOT_OPENABLE && std::filesystem::exists(path) && tried.replyUntouched)
            reportOpen = n;
    }
    ASSERT_NE(reportOpen, 0u) << "no open of the report was failed";
    EXPECT_NE(diagnosticLog().find("Open file failed: rc = "), std::string::npos);
    const struct {
        int error;
        int32_t result;
    } cases[] = {{EIO, CFGICA_RC_NOT_OPENABLE}, {EACCES, CFGICA_RC_ACCESS_DENIED}, {EBUSY, CFGICA_RC_SHARING},
                 {ENOTDIR, CFGICA_RC_PATH_NOT_FOUND}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        kvtFaultFailOpen(reportOpen, c.error);
        const Served failed = serve(47, exportRequest("open.prf"));
        kvtFaultReset();
        EXPECT_EQ(failed.result, c.result);
        EXPECT_TRUE(failed.replyUntouched);
    }
}

}  // namespace
