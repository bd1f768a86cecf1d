// Support of the configuration class library's tests: an instance of the
// test's own with a home folder of its own (the user's profile), an sqlca
// per call, and lists that are released when they go.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "cfgcalls.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlca.h"
#include "sqloenv.h"

namespace kvtcfgtest {

// A list that is released when it goes.
template <class T>
struct ListReleaser {
    void operator()(cfgList<T>* list) const { cfgList<T>::release(list); }
};
template <class T>
using ListHolder = std::unique_ptr<cfgList<T>, ListReleaser<T>>;

// The test instance "KVTT" under a root of its own, $HOME a folder of its
// own; the process's settings are taken back when it goes.
class CfgInstance {
public:
    CfgInstance() {
        if (const char* home = getenv("HOME")) m_home = home;
        setenv("HOME", m_scratch.folder("home").c_str(), 1);
    }
    ~CfgInstance() {
        // A switch of instance is the process's own setting, over its environment.
        sqloputenv2(SQLO_ENV_KVTINSTANCE, nullptr);
        if (m_home) setenv("HOME", m_home->c_str(), 1);
        else unsetenv("HOME");
        kvtFaultReset();
    }
    CfgInstance(const CfgInstance&) = delete;
    CfgInstance& operator=(const CfgInstance&) = delete;

    const kvt::inst::InstanceLayout& layout() const { return m_install.layout(); }
    std::string root() const { return m_install.root(); }
    std::string home() const { return m_scratch.file("home"); }

private:
    zqtest::ScratchFolder m_scratch{"kvtcfgtest"};
    std::optional<std::string> m_home;
    zqtest::KvtTestInstall m_install{1, {}, {}};
};

// Runs a call with an sqlca of its own and checks that the sqlca's code
// tells what the call answered: the call's answer, and the sqlca.
struct Answer {
    int32_t rc;
    sqlca ca;
};
template <typename Call>
Answer answerOf(Call call) {
    Answer answer{};
    answer.rc = call(&answer.ca);
    return answer;
}

}  // namespace kvtcfgtest
