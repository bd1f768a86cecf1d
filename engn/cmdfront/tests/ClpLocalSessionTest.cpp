// The local commands as a person runs them: kvt in a kvtcmd window under a
// terminal of its own, the front end loaded from the install's lib/, the
// shipped catalogues.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "KvtTestInstall.h"
#include "PtySession.h"
#include "ScratchFolder.h"

namespace {

class ClpLocalSession : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("KVT_COMMAND_WINDOW_PID"); }
    void TearDown() override {
        std::ifstream in(m_scratch.file("capture/pid"));
        int32_t pid = 0;
        if (in >> pid && pid > 0 && kill(pid, 0) == 0) kill(pid, SIGTERM);
    }

    // The window runs kvt over `statements` (option f), then waits for Enter.
    zqtest::PtySession session(const std::string& statements) {
        const std::string script = m_scratch.write("statements.clp", statements);
        return zqtest::PtySession(
            {m_install.program("kvtcmd"), "/bin/sh", "-c", "kvt -f " + script + "; echo rc=$?; read x"},
            {{"KVTBP_SCRIPT", m_scratch.write("bp", "")},
             {"KVTBP_CAPTURE", m_scratch.folder("capture")},
             {"KVTBP_IDLE_LIMIT", "300"},
             {"KVT_TIME_SCALE", "50"},
             {"PATH", m_install.install() + "/bin:/usr/bin:/bin"}});
    }

    const zqtest::KvtTestInstall m_install{1, {KVTBP_PROGRAM, KVT_PROGRAM, KVTCMD_PROGRAM}, {CMDFRONT_LIBRARY}};
    const zqtest::ScratchFolder m_scratch{"clplocalsession"};
};

TEST_F(ClpLocalSession, EchoEscapeStateHelpAndQuit) {
    const std::string made = m_scratch.file("made");
    zqtest::PtySession window = session("ECHO  a\n"
                                        "! touch " + made + "\n"
                                        "? SQLSTATE 42601\n"
                                        "? SQLSTATE ZZ999\n"
                                        "QUIT\n"
                                        "ECHO not after QUIT\n");
    ASSERT_TRUE(window.expect("rc=0")) << window.screen();
    const std::string& s = window.screen();
    // ECHO's line: one blank and a.
    std::istringstream lines(s);
    bool echoed = false;
    for (std::string line; std::getline(lines, line);) echoed = echoed || line == " a" || line == " a\r";
    EXPECT_TRUE(echoed) << s;
    for (const char* shown : {"SQLSTATE 42601:", "No explanation is available for SQLSTATE \"ZZ999\".",
                              "The QUIT command completed successfully."})
        EXPECT_NE(s.find(shown), std::string::npos) << shown << "\n" << s;
    EXPECT_EQ(s.find("not after QUIT"), std::string::npos) << s;
    EXPECT_TRUE(std::filesystem::exists(made));
    window.enter();
    EXPECT_EQ(window.wait(), 0);
}

TEST_F(ClpLocalSession, AnEscapeWithoutACommandIsASyntaxError) {
    zqtest::PtySession window = session("!\nECHO goes on\n");
    ASSERT_TRUE(window.expect("rc=4")) << window.screen();
    EXPECT_NE(window.screen().find("a command for the operating system after !"), std::string::npos) << window.screen();
    EXPECT_NE(window.screen().find("goes on"), std::string::npos) << window.screen();
    window.enter();
    EXPECT_EQ(window.wait(), 0);
}

}  // namespace
