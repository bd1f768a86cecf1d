// A test instance of one node (or `nodes`) whose nodes, started by
// kvtstart, load a datautil library of the build as their libdatautil.so,
// each with its page-store database SAMPLE catalogued; and an agent of a
// local application on node 0, from which the tests' requests go out to
// the nodes.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "KvtCommandRun.h"
#include "PartitionedNodeRig.h"
#include "ScratchFolder.h"
#include "partloadtestsupport.h"
#include "sqle.h"
#include "sqloenv.h"
#include "sqleagent.h"

namespace partloadtest {

// An agent of this process's local application on database SAMPLE, from
// which requests go out to the nodes.
inline void localAgent(sqle_dbcb& db, sqle_appcb& app, sqle_agent_privatecb& agent) {
    std::strcpy(db.alias, "SAMPLE");
    app.handle = 1;
    std::snprintf(app.applicationId, sizeof app.applicationId, "*LOCAL.%d", int(getpid()));
    app.database = &db;
    agent.application = &app;
    agent.database = &db;
}

class DatautilNodeTest : public kvtpeerstest::InstanceTest {
protected:
    // library: the build's path of the library the node loads.
    explicit DatautilNodeTest(std::string library, int nodes = 1)
        : m_library(std::move(library)),
          m_nodes(nodes),
          m_install{nodes, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM}, {KVT_SYS_LIBRARY}} {}

    void SetUp() override {
        m_install.linkLibrary(m_library, "libdatautil.so");
        if (m_nodes == 1) {
            const kvtpeerstest::ProgramRun made = run("kvteng", {"create", m_install.layout().databaseFolder(0, 1)});
            ASSERT_EQ(made.status, 0) << made.errors;
            ASSERT_EQ(m_install.catalogPageStore("SAMPLE", 1, 0), 0);
        }
        const kvtpeerstest::ProgramRun started = run("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.errors;
        // Over several nodes the database is made on every node at once, its
        // default group over all of them.
        if (m_nodes > 1) ASSERT_EQ(createOnEveryNode("SAMPLE"), 0);
        localAgent(m_db, m_app, m_agent);
    }
    void TearDown() override { zqtest::forgetDatabaseVariables(); }
    int32_t createOnEveryNode(const char* name) { return zqtest::createDatabaseOnEveryNode(name, m_odbc); }
    zqtest::KvtTestInstall& install() override { return m_install; }

    const std::string m_library;
    const int m_nodes;
    zqtest::KvtTestInstall m_install;
    zqtest::ScratchFolder m_odbc{"datautilnode"};
    TestPool m_pool;
    sqle_dbcb m_db{};
    sqle_appcb m_app{};
    sqle_agent_privatecb m_agent{};
};

}  // namespace partloadtest
