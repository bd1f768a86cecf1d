// Support of the configuration class library's tests: an instance of the
// test's own with a home folder of its own (the user's profile), an sqlca
// per call, lists that are released when they go, and child processes that
// the test awaits for a bounded time.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "TestDataSources.h"
#include "boundedwait.h"
#include "forkedchildren.h"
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
    // `programs` and `libraries` are linked into the install's bin/ and
    // lib/ (a test that starts the instance needs its node programs).
    explicit CfgInstance(const std::vector<std::string>& programs = {}, const std::vector<std::string>& libraries = {})
        : m_install{1, programs, libraries} {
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
    zqtest::KvtTestInstall m_install;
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

// Bodies run in forked children (testing/forkedchildren.h).
using zqtest::inChild;
using zqtest::inChildren;

// The process's ODBC folder with the user's data sources apart from the
// system's: $ODBCSYSINI/odbc.ini the system's, $ODBCSYSINI/user.odbc.ini
// (ODBCINI) the user's. unixODBC takes the folders at its first call, so a
// test calls this before any ODBC call.
inline const std::string& odbcKindsFolder() {
    static const std::string folder = [] {
        const std::string made = zqtest::odbcFolder();
        const std::string user = made + "/user.odbc.ini";
        std::ofstream(user, std::ios::app).flush();
        setenv("ODBCINI", user.c_str(), 1);
        return made;
    }();
    return folder;
}

// The driver that new data sources name, for the test's back end.
inline const char* testDriver() {
    return zqtest::testBackend() == zqtest::Backend::SQLite ? zqtest::kSqliteDriver : zqtest::kPostgresDriver;
}

}  // namespace kvtcfgtest
