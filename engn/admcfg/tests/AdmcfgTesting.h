// Support of the administration server's task tests: a test instance, the
// process's configuration session ended before and after each test (the
// first task makes it), and one cfgServer call with its outcome.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "CfgTesting.h"
#include "admcfg.h"
#include "cfgica.h"
#include "kvtfault.h"
#include "sqlomem.h"
#include "sqlt.h"

namespace admcfgtest {

inline constexpr char kSep = '\x01';

// What one cfgServer call answered. `untouched` marks a text record the
// call left as the test passed it.
struct Served {
    int32_t result = 0;
    std::string reply, message, help;
    uint32_t replyLength = 0;
    bool replyUntouched = false, messageUntouched = false, helpUntouched = false;
};

inline Served serve(int32_t task, const std::string& request, int32_t flag = 1) {
    static char sentinel[] = "untouched";
    int32_t taskValue = task, result = -1;
    cfgServerText in{static_cast<uint32_t>(request.size() + 1), const_cast<char*>(request.c_str())};
    cfgServerText reply{7, sentinel}, message{7, sentinel}, help{7, sentinel};
    cfgServerRequest record{&taskValue, &in, &result, &reply, &message, &help};
    cfgServer(&flag, &record);
    Served served;
    served.result = result;
    auto take = [](cfgServerText& text, std::string& into, bool& untouched) {
        untouched = text.data == sentinel && text.length == 7;
        if (untouched) return;
        into.assign(text.data, text.length - 1);
        EXPECT_EQ(text.data[text.length - 1], '\0') << "the text ends with its NUL";
        void* block = text.data;
        _ossMemFree(&block, __FILE__, __LINE__);
    };
    served.replyLength = reply.length;
    take(reply, served.reply, served.replyUntouched);
    take(message, served.message, served.messageUntouched);
    take(help, served.help, served.helpUntouched);
    return served;
}

// Joins fields with the separator after each.
template <class... Texts>
std::string fields(const Texts&... texts) {
    std::string joined;
    ((joined += std::string(texts) + kSep), ...);
    return joined;
}

class AdmcfgTest : public testing::Test {
protected:
    void SetUp() override {
        cfgica(1, nullptr, nullptr, nullptr);
        sqltSetDiagPath(nullptr);
    }
    void TearDown() override {
        cfgica(1, nullptr, nullptr, nullptr);
        kvtFaultReset();
    }
    std::string diagnosticLog() const {
        std::ifstream in(instance_.layout().logFolder() + "/kvtdiag.log", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    kvtcfgtest::CfgInstance instance_;
};

}  // namespace admcfgtest
