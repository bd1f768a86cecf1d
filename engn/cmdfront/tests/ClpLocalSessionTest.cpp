// The local commands as a person runs them: kvt in a kvtcmd window under a
// terminal of its own, the front end loaded from the install's lib/, the
// shipped catalogues.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "ClpWindowSession.h"

namespace {

class ClpLocalSession : public clptest::WindowSessionTest {
protected:
    ClpLocalSession() : WindowSessionTest("clplocalsession") {}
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
