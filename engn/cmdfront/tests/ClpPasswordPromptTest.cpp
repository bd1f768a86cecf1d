// The password reader under a terminal of its own (the test driver
// clpdriver): what is kept and the result for what is typed, nothing of it
// on the screen, the terminal's echo back after the input and after a
// signal mid-prompt; through the caller's callback; and without either.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ClpTestRig.h"
#include "PtySession.h"
#include "targetpaths.h"

namespace {

// The typed characters: none of them appears in the driver's own texts.
constexpr const char* kTyped = "QZXJQZXJQZXJQZXJQZXJ";

std::string hashOf(const std::string& text) {
    uint32_t h = 2166136261u;
    for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    char out[16];
    std::snprintf(out, sizeof out, "%08x", h);
    return out;
}

std::string outcome(int result, const std::string& kept) {
    return "result=" + std::to_string(result) + " kept=" + std::to_string(kept.size()) + " hash=" + hashOf(kept);
}

struct Typing {
    const char* what;
    int typed;       // characters of kTyped
    int backspaces;
    int result;
    int kept;
};

TEST(ClpPasswordPrompt, WhatIsTypedIsKeptUpToItsLimitAndNeverShown) {
    const Typing cases[] = {
        {"20 characters keep 18 and fail", 20, 0, 0, 18},
        {"two backspaces after 20 then Enter succeed", 20, 2, 1, 18},
        {"Enter alone gives an empty password", 0, 0, 1, 0},
        {"a backspace takes back a kept character", 5, 1, 1, 4},
        {"backspaces on an empty input do nothing", 0, 3, 1, 0},
    };
    for (const Typing& c : cases) {
        SCOPED_TRACE(c.what);
        zqtest::PtySession pty({CLPDRIVER_PROGRAM, "password", "18"});
        ASSERT_TRUE(pty.started());
        ASSERT_TRUE(pty.expect("Password: ")) << pty.screen();
        pty.send(std::string(kTyped, static_cast<size_t>(c.typed)));
        for (int i = 0; i < c.backspaces; ++i) pty.backspace();
        pty.enter();
        const std::string kept(kTyped, static_cast<size_t>(c.kept));
        EXPECT_TRUE(pty.expect(outcome(c.result, kept))) << pty.screen();
        EXPECT_EQ(pty.wait(), 0);
        EXPECT_EQ(pty.screen().find_first_of("QZXJ"), std::string::npos) << pty.screen();
        EXPECT_TRUE(pty.echoes());
    }
}

TEST(ClpPasswordPrompt, TheTerminalEchoesAgainAfterASignalMidPrompt) {
    for (int how : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(how);
        zqtest::PtySession pty({CLPDRIVER_PROGRAM, "password", "18"});
        ASSERT_TRUE(pty.expect("Password: ")) << pty.screen();
        pty.send("QZ");
        EXPECT_FALSE(pty.echoes());
        if (how == SIGINT) pty.ctrlC();
        else pty.signal(SIGTERM);
        EXPECT_EQ(pty.wait(), 128 + how);
        EXPECT_TRUE(pty.echoes());
        EXPECT_EQ(pty.screen().find_first_of("QZXJ"), std::string::npos) << pty.screen();
    }
}

TEST(ClpPasswordPrompt, WithoutATerminalOrACallbackTheReadFails) {
    zqtest::PtySession pty({CLPDRIVER_PROGRAM, "password-detached", "18"});
    EXPECT_TRUE(pty.expect(outcome(0, ""))) << pty.screen();
    EXPECT_EQ(pty.wait(), 0);
}

std::string g_prompt;
int g_length = 0;

class ClpPasswordCallback : public clptest::ClpTest {};

TEST_F(ClpPasswordCallback, TheCallbackReadsThePasswordAndItsLengthDecides) {
    clp_set_getpw_callback([](const char* prompt, char* buffer, int size) {
        g_prompt = prompt;
        std::memset(buffer, 'p', static_cast<size_t>(size));
        return g_length;
    });
    char buffer[19];
    for (int length : {0, 18, 19}) {
        g_length = length;
        EXPECT_EQ(clp_get_password(buffer, "Password for joe: ", 18), length <= 18 ? 1 : 0) << length;
        EXPECT_EQ(buffer[18], '\0');
    }
    EXPECT_EQ(g_prompt, "Password for joe: ");
    EXPECT_EQ(clptest::screen(), "");  // the prompt is the callback's to show
}

}  // namespace
