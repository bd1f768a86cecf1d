// A one-node test instance whose node, started by kvtstart, loads a
// datautil library of the build as its libdatautil.so, with a page-store
// database SAMPLE catalogued; and an agent of a local application on it,
// from which the tests' requests go out to the node.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "KvtCommandRun.h"
#include "partloadtestsupport.h"
#include "sqleagent.h"

namespace partloadtest {

class DatautilNodeTest : public kvtpeerstest::InstanceTest {
protected:
    // library: the build's path of the library the node loads.
    explicit DatautilNodeTest(std::string library) : m_library(std::move(library)) {}

    void SetUp() override {
        m_install.linkLibrary(m_library, "libdatautil.so");
        const kvtpeerstest::ProgramRun made = run("kvteng", {"create", m_install.layout().databaseFolder(0, 1)});
        ASSERT_EQ(made.status, 0) << made.errors;
        ASSERT_EQ(m_install.catalogPageStore("SAMPLE", 1, 0), 0);
        const kvtpeerstest::ProgramRun started = run("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.errors;
        std::strcpy(m_db.alias, "SAMPLE");
        m_app.handle = 1;
        std::snprintf(m_app.applicationId, sizeof m_app.applicationId, "*LOCAL.%d", int(getpid()));
        m_app.database = &m_db;
        m_agent.application = &m_app;
        m_agent.database = &m_db;
    }
    zqtest::KvtTestInstall& install() override { return m_install; }

    const std::string m_library;
    zqtest::KvtTestInstall m_install{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                     {KVT_SYS_LIBRARY}};
    TestPool m_pool;
    sqle_dbcb m_db{};
    sqle_appcb m_app{};
    sqle_agent_privatecb m_agent{};
};

}  // namespace partloadtest
