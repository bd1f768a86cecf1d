// Support of the configuration library's tests: a test instance, a session
// that every test starts afresh and ends (the process's one session), the
// recording client reset, and one call with its texts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CfgTesting.h"
#include "RecordingClient.h"
#include "cfgaops.h"
#include "cfgica.h"
#include "cfgsession.h"
#include "kvtclock.h"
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

// The tag and the tokens of an sqlca as texts.
inline std::string tagOf(const sqlca& ca) { return std::string(ca.sqlerrp, strnlen(ca.sqlerrp, sizeof ca.sqlerrp)); }
inline std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, ca.sqlerrml); }

// The last call's status was `code` under `tag` with the tokens given
// (each followed by 0xFF).
inline testing::AssertionResult lastStatusIs(int32_t code, const char* tag, std::vector<std::string> tokens = {}) {
    const sqlca ca = cfga::lastCallStatusForTests();
    std::string wanted;
    for (const std::string& token : tokens) wanted += token + "\xFF";
    if (ca.sqlcode == code && tagOf(ca) == tag && tokensOf(ca) == wanted) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "sqlcode " << ca.sqlcode << " under \"" << tagOf(ca) << "\" with \""
                                       << tokensOf(ca) << "\"; wanted " << code << " under \"" << tag << "\" with \""
                                       << wanted << "\"";
}

// The names of a list's elements, in order (none for no list).
template <class T>
std::vector<std::string> namesOf(cfgList<T>* list) {
    std::vector<std::string> names;
    for (T* element = list ? list->first() : nullptr; element; element = list->next()) names.emplace_back(element->name);
    return names;
}

// A TCP/IP node entry.
inline cfgNode tcpipNode(const char* name, const char* host = "db.example") {
    cfgNode node;
    node.setName(name);
    node.setTCPIPInfo(host, "50000", 0);
    return node;
}

// The modes by the codes that set them, for tests that run in each.
struct ModeCase {
    int code;
    int32_t mode;
    const char* name;
};
inline constexpr ModeCase kModes[] = {
    {64, CFGICA_MODE_LOCAL, "local"}, {76, CFGICA_MODE_REMOTE, "remote"}, {65, CFGICA_MODE_SYSTEM, "system only"}};

// A test with the instance "KVTT" and no session: the test starts one
// (startSession) and the fixture ends it.
// The tasks that reached the recording client, in order.
inline std::vector<int> forwardedTasks() {
    std::vector<int> tasks;
    for (const ForwardedCall& forwarded : RecordingClient::instance().calls()) tasks.push_back(forwarded.task);
    return tasks;
}

class CfgaTest : public testing::Test {
protected:
    // The install links `programs` and `libraries` (a test that starts the
    // instance needs its node programs).
    explicit CfgaTest(const std::vector<std::string>& programs = {}, const std::vector<std::string>& libraries = {})
        : instance_(programs, libraries) {}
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
        kvtClockReset();
    }
    // Code 0 with a descriptor of the test's own, then the mode's code.
    void startSession(int modeCode = 64) {
        ASSERT_EQ(call(0, &descriptor_).rc, 0);
        ASSERT_EQ(call(modeCode).rc, 0);
    }
    // A session of its own in the mode, the recording client's calls forgotten.
    void restart(int modeCode) {
        call(1);
        RecordingClient::instance().reset();
        startSession(modeCode);
    }

    // What the diagnostic log of the test's instance holds.
    std::string diagnosticLog() const {
        std::ifstream in(instance_.layout().logFolder() + "/kvtdiag.log", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    kvtcfgtest::CfgInstance instance_;
    cfgSysInst descriptor_;
};

// A list that a test owns and releases when it goes.
template <class T>
struct OwnedList {
    cfgList<T>* list = nullptr;
    OwnedList() = default;
    explicit OwnedList(cfgList<T>* held) : list(held) {}
    ~OwnedList() { cfgList<T>::release(list); }
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    void reset(cfgList<T>* held = nullptr) {
        cfgList<T>::release(list);
        list = held;
    }
};

}  // namespace cfgatest
