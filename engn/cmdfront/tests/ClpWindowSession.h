// A kvt session as a person runs it: kvt in a kvtcmd window under a
// terminal of its own, the front end loaded from the install's lib/, the
// shipped catalogues, the back end a scripted kvtbp whose pid file is in
// the scratch folder's capture/ (stopped at the end if it is still there).
#pragma once

#include <signal.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "KvtTestInstall.h"
#include "PtySession.h"
#include "ScratchFolder.h"
#include "targetpaths.h"

namespace clptest {

class WindowSessionTest : public ::testing::Test {
protected:
    explicit WindowSessionTest(const std::string& scratchStem) : m_scratch(scratchStem) {}
    void SetUp() override { unsetenv("KVT_COMMAND_WINDOW_PID"); }
    void TearDown() override {
        std::ifstream in(m_scratch.file("capture/pid"));
        int32_t pid = 0;
        if (in >> pid && pid > 0 && kill(pid, 0) == 0) kill(pid, SIGTERM);
    }

    // The window runs kvt over `statements` (option f), then waits for Enter;
    // the back end answers from `backEnd` (a kvtbp script).
    zqtest::PtySession session(const std::string& statements, const std::string& backEnd = "") {
        const std::string script = m_scratch.write("statements.clp", statements);
        return zqtest::PtySession(
            {m_install.program("kvtcmd"), "/bin/sh", "-c", "kvt -f " + script + "; echo rc=$?; read x"},
            {{"KVTBP_SCRIPT", m_scratch.write("bp", backEnd)},
             {"KVTBP_CAPTURE", m_scratch.folder("capture")},
             {"KVTBP_IDLE_LIMIT", "300"},
             {"KVT_TIME_SCALE", "50"},
             {"PATH", m_install.install() + "/bin:/usr/bin:/bin"}});
    }

    const zqtest::KvtTestInstall m_install{1, {KVTBP_PROGRAM, KVT_PROGRAM, KVTCMD_PROGRAM}, {CMDFRONT_LIBRARY}};
    const zqtest::ScratchFolder m_scratch;
};

}  // namespace clptest
