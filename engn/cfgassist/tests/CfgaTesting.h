// Support of the configuration library's tests: a test instance, a session
// that every test starts afresh and ends (the process's one session), the
// recording client reset, and one call with its texts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CfgTesting.h"
#include "RecordingClient.h"
#include "cfgaops.h"
#include "cfgica.h"
#include "cfgsession.h"
#include "kvtfault.h"
#include "sqlt.h"

namespace cfgatest {

// What one cfgica call answered: its result and the two texts (empty when
// the call did not write them).
struct Reply {
    int rc = 0;
    std::string message;
    std::string help;
    bool textsWritten = false;
};

inline Reply call(int32_t code, void* data = nullptr) {
    char* message = nullptr;
    char* help = nullptr;
    Reply reply;
    reply.rc = cfgica(code, data, &message, &help);
    reply.textsWritten = message != nullptr;
    if (message) reply.message = message;
    if (help) reply.help = help;
    return reply;
}

inline cfgSession& session() { return *cfga::currentSession(); }

// A test with the instance "KVTT" and no session: the test starts one
// (startSession) and the fixture ends it.
class CfgaTest : public testing::Test {
protected:
    void SetUp() override {
        call(1);
        RecordingClient::instance().reset();
        // The diagnostic log goes to this test's instance (the layer keeps
        // the folder it found first).
        sqltSetDiagPath(nullptr);
    }
    void TearDown() override {
        call(1);
        RecordingClient::instance().reset();
        kvtFaultReset();
    }
    // Code 0 with a descriptor of the test's own, then the mode's code.
    void startSession(int modeCode = 64) {
        ASSERT_EQ(call(0, &descriptor_).rc, 0);
        ASSERT_EQ(call(modeCode).rc, 0);
    }

    kvtcfgtest::CfgInstance instance_;
    cfgSysInst descriptor_;
};

}  // namespace cfgatest
