// The in-doubt dialogue as a person types it: kvt in a kvtcmd window under a
// terminal of its own, the list from a scripted back end.
#include <gtest/gtest.h>

#include <string>

#include "ClpWindowSession.h"

namespace {

class ClpIndoubtSession : public clptest::WindowSessionTest {
protected:
    ClpIndoubtSession() : WindowSessionTest("clpindoubtsession") {}
};

// Two prepared entries; a commit request for entry 2 answers 0.
std::string twoEntries() {
    std::string script = "reply 40 when 0xe804 4 0\nsqlcode 0\nset 0 4 2\n";
    for (uint32_t at : {0x4u, 0x4u + 232}) {
        script += "set " + std::to_string(at + 0x8) + " 4 4\n";
        script += "set " + std::to_string(at + 0xdc) + " 1 80\n";
    }
    return script + "end\nreply 40 when 0xe804 4 1 when 0xe808 4 2\nsqlcode 0\nend\n";
}

TEST_F(ClpIndoubtSession, TheDialogueTakesCommandsFromTheTerminal) {
    zqtest::PtySession window = session("LIST INDOUBT TRANSACTIONS WITH PROMPTING\n", twoEntries());
    ASSERT_TRUE(window.expect("In-doubt command:")) << window.screen();
    window.send("c\r");
    ASSERT_TRUE(window.expect("Give the number of a transaction")) << window.screen();
    window.send("c 2\r");
    ASSERT_TRUE(window.expect("Commit this transaction? (y/n)")) << window.screen();
    window.send("y\r");
    ASSERT_TRUE(window.expect("The COMMIT INDOUBT TRANSACTION command completed successfully.")) << window.screen();
    window.send("x 2\r");
    ASSERT_TRUE(window.expect("\"x\" is not a command of the list.")) << window.screen();
    window.send("f 1\r");
    ASSERT_TRUE(window.expect("Transaction 1 cannot be forgotten in its state.")) << window.screen();
    window.send("Q\r");
    ASSERT_TRUE(window.expect("rc=0")) << window.screen();
    EXPECT_EQ(window.screen().find("Forget this transaction?"), std::string::npos) << window.screen();
    window.enter();
    EXPECT_EQ(window.wait(), 0);
}

}  // namespace
