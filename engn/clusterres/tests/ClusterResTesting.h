// Support of the cluster library's tests: the library linked in (its
// testable objects), driven by the cluster stand-in's resource monitor, on a
// clustered test instance whose services are fake instance services.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KvtClusterRig.h"
#include "boundedwait.h"
#include "clusterres.h"
#include "kvtclock.h"
#include "kvtfault.h"
#include "resourcemonitor.h"
#include "resourcetable.h"
#include "sqloenv.h"
#include "targetpaths.h"

namespace clusterrestest {

using win::cluster::MonitorEvent;

// Engine time runs this much faster in the tests: the ten-minute waits take
// a little over half a second.
inline constexpr double kTimeScale = 1000;
inline constexpr auto kBound = std::chrono::seconds(60);

class ClusterResTest : public testing::Test {
protected:
    void SetUp() override {
        kvtClockSetScale(kTimeScale);
        // The node lines of the test instances name "localhost": this computer.
        sqloputenv2(SQLO_ENV_COMPUTERNAME, "localhost");
        m_monitor.useStartup(clusterres::Startup);
    }
    void TearDown() override {
        EXPECT_TRUE(clusterres::resetForTests()) << "a worker thread of the library did not end";
        kvtFaultReset();
        m_rig.reset();
        sqloputenv2(SQLO_ENV_COMPUTERNAME, nullptr);
        sqloputenv2(SQLO_ENV_HOSTNAME, nullptr);
        kvtClockReset();
    }

    // A clustered instance with `nodes` node lines.
    zqtest::KvtClusterRig& rig(int nodes = 1) {
        if (!m_rig)
            m_rig = std::make_unique<zqtest::KvtClusterRig>(
                nodes, std::vector<std::string>{ZQ_SERVICE_TOOL, KVT_FAKESVC, KVT_INSTD},
                std::vector<std::string>{KVT_SYS_LIBRARY});
        return *m_rig;
    }
    win::cluster::ResourceMonitor& monitor() { return m_monitor; }

    // Starts up and opens the resource: its id.
    RESID openResource(const std::string& name) {
        if (!m_monitor.table()) {
            EXPECT_EQ(m_monitor.startup(), 0u);
        }
        return m_monitor.open(name);
    }
    // Waits for one of the states from journal position `from` on; its
    // position (a failure of the test when none came).
    long awaitState(const std::string& name, std::vector<uint32_t> states, std::size_t from = 0) {
        const long at = m_monitor.waitForState(name, states, kBound, from);
        EXPECT_GE(at, 0) << "no state of the list came; journal:\n" << m_monitor.journalText();
        return at;
    }
    // The log lines of the journal, in order.
    std::vector<std::string> logLines(const std::string& name) const {
        std::vector<std::string> lines;
        for (const MonitorEvent& e : m_monitor.events())
            if (e.kind == MonitorEvent::Kind::Log && e.resource == name) lines.push_back(e.text);
        return lines;
    }
    // The states reported, in order.
    std::vector<uint32_t> states(const std::string& name) const {
        std::vector<uint32_t> list;
        for (const MonitorEvent& e : m_monitor.events())
            if (e.kind == MonitorEvent::Kind::Status && e.resource == name) list.push_back(e.status.ResourceState);
        return list;
    }
    // The states without repeats of the same one in a row.
    std::vector<uint32_t> stateChanges(const std::string& name) const {
        std::vector<uint32_t> list = states(name);
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return list;
    }
    bool hasLine(const std::string& name, const std::string& text) const {
        const std::vector<std::string> lines = logLines(name);
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    // Waits until the library's worker threads have ended.
    bool workersEnded() {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (clusterres::runningWorkers() != 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    win::cluster::ResourceMonitor m_monitor;
    std::unique_ptr<zqtest::KvtClusterRig> m_rig;
};

}  // namespace clusterrestest
