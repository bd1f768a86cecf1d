// A step's life with its populations end to end: hubserver and hublogger as
// real processes on the test's control database, our test agent started by
// the hub's pool, LOAD's 1,000 rows moved between scratch databases of the
// back end under test. A schedule every minute, activated through the
// server, makes the scheduler start three runs of LOAD; a work-in-progress
// client of the test hears them; then an edition is purged, the schedules
// suspended and the step demoted with its target table. The same life runs
// on a site without host (the hub starts its agents itself) and on a site
// naming 127.0.0.1 (our agent daemon, a process of the test, spawns them).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BVSchedule.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "editionjobtesting.h"
#include "wipqueue.h"

namespace {

using E = ZQBusinessEdition;

// The agent site LOAD runs on.
struct LifeSite {
    const char* name;
    const char* host;    // none: the hub's local agent
    const char* module;  // a plain name in the daemon's module folder
};

void PrintTo(const LifeSite& site, std::ostream* out) { *out << site.name; }

constexpr LifeSite kSites[] = {
    {.name = "local", .host = "", .module = ""},
    {.name = "daemon", .host = "127.0.0.1", .module = "zqtestagent"},
};

// The processes whose parent is the process, ended ones not yet reaped included.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (command) state ppid ...": the command may hold blanks and parentheses.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent)
            children.push_back(static_cast<pid_t>(std::stol(pid)));
    }
    closedir(proc);
    return children;
}

class StepLifeEndToEndPopulations : public jobtest::EndToEndDatabase,
                                    public testing::WithParamInterface<LifeSite> {
protected:
    void SetUp() override {
        EndToEndDatabase::SetUp();
        if (HasFatalFailure()) return;
        if (throughDaemon()) {
            lifeSite = site(GetParam().name, GetParam().host, GetParam().module);
            ASSERT_EQ(load->setAgentSite(lifeSite.get()), 0);
            ASSERT_EQ(load->update(), 0);
            ASSERT_EQ(db.connection().commit(), 0);
            load = reload("LOAD");
        }
        shapeStep(2, 2);  // type 0, keeping two editions
        // Only the scheduler's editions: none that an earlier run left.
        exec("DELETE FROM " + ServerDatabase::table("edition") + " WHERE businessview = 'LOAD'");
        ZQRC rc;
        DataResource* target = load->getTargetResource(rc);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(target->sync_setTableCreated(1), 0);  // the demotion drops it
        ASSERT_EQ(target->update(0), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        schedule = everyMinuteFrom(std::time(nullptr) + 8);
    }

    // A schedule of LOAD every minute whose first run is at `first` (local time).
    std::unique_ptr<BVSchedule> everyMinuteFrom(std::time_t first) {
        std::tm t{};
        EXPECT_NE(localtime_r(&first, &t), nullptr);
        auto s = std::make_unique<BVSchedule>();
        EXPECT_EQ(s->setSchedType(BVSchedule::everyMinutes), 0);
        EXPECT_EQ(s->setFrequencyType(1), 0);
        EXPECT_EQ(s->setYear(t.tm_year + 1900), 0);
        EXPECT_EQ(s->setMonthOfYear(t.tm_mon + 1), 0);
        EXPECT_EQ(s->setDayOfMonth(t.tm_mday), 0);
        EXPECT_EQ(s->setHour(t.tm_hour), 0);
        EXPECT_EQ(s->setMinute(t.tm_min), 0);
        EXPECT_EQ(s->setSecond(t.tm_sec), 0);
        EXPECT_EQ(s->setName("every minute"), 0);
        EXPECT_EQ(s->create(1), 0);
        relate("BV_TO_Schedule", idOf(*load), idOf(*s));
        EXPECT_EQ(db.connection().commit(), 0);
        return s;
    }
    // LOAD's editions in the status, in number order.
    std::vector<int> editionsIn(int status) {
        std::vector<int> numbers;
        EXPECT_EQ(db.connection().commit(), 0);
        for (const auto& row : zqtest::queryRows(db.connection(),
                                                 ZQSTRING("SELECT editionnumber FROM " + ServerDatabase::table("edition") +
                                                          " WHERE businessview = 'LOAD' AND status = " +
                                                          std::to_string(status) + " ORDER BY editionnumber")))
            numbers.push_back(std::stoi(row[0]));
        EXPECT_EQ(db.connection().commit(), 0);
        return numbers;
    }
    long long editionsOfStep() {
        return fresh("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") + " WHERE businessview = 'LOAD'");
    }
    long long statistics(const char* column) {
        return fresh(std::string("SELECT ") + column + " FROM " + ServerDatabase::table("statistics") +
                     " WHERE BVName = 'LOAD'");
    }
    // The statuses the work-in-progress client heard of the edition, in order.
    std::vector<int> heardOf(int edition) {
        for (const ZQWipMessage& m : wip.drain()) heard.push_back({static_cast<int>(m.GetBENumber()), m.BEStatus});
        std::vector<int> statuses;
        for (const auto& [number, status] : heard)
            if (number == edition) statuses.push_back(status);
        return statuses;
    }
    // Whether the records of one run are in their order: the job starts,
    // the list's start, a start and an end per command, the list's end and
    // as many job ends as starts.
    static bool inRunOrder(const std::vector<std::string>& r) {
        std::size_t i = 0, begins = 0, commands = 0;
        while (i < r.size() && r[i] == "RuntimeJobBegin") ++i, ++begins;
        if (begins == 0 || i == r.size() || r[i++] != "RuntimeCmdListBegin") return false;
        while (i + 1 < r.size() && r[i] == "RuntimeCmdListStepBegin" && r[i + 1] == "RuntimeCmdListStepEnd")
            i += 2, ++commands;
        if (commands == 0 || i == r.size() || r[i++] != "RuntimeCmdListEnd") return false;
        std::size_t ends = 0;
        while (i < r.size() && r[i] == "RuntimeJobEnd") ++i, ++ends;
        return i == r.size() && ends == begins;
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const auto& l : lines) all += l + " ";
        return all;
    }

    // The server, and for a site with a host our daemon, on the "zqd"
    // entry of the services file that the harness wrote for the server.
    void startLife() {
        ASSERT_NO_FATAL_FAILURE(startServer());
        if (!throughDaemon()) return;
        daemonPort = hub->daemonPort;
        ASSERT_NO_FATAL_FAILURE(startDaemon());
    }
    bool throughDaemon() const { return *GetParam().host != '\0'; }
    // The pids of the journal's lines of the event (the daemon's).
    std::multiset<std::string> pidsOf(const std::string& event) const {
        std::multiset<std::string> pids;
        for (const auto& line : journal(event)) pids.insert(line.at("pid"));
        return pids;
    }

    std::unique_ptr<AgentSite> lifeSite;
    std::unique_ptr<BVSchedule> schedule;
    WipQueue wip;
    std::vector<std::pair<int, int>> heard;  // edition, status
};

TEST_P(StepLifeEndToEndPopulations, ThreeScheduledRunsKeepTwoEditionsThenAPurgeAndTheDemotionClearTheStep) {
    const long long before = targetRows("1 = 1");
    ASSERT_NO_FATAL_FAILURE(startLife());
    ASSERT_EQ(hub->client().send(REGISTER_CLIENT, false, [&](ZQKernelMessage& m) { m.SetOriginQueuePort(wip.port()); }),
              0);
    ASSERT_EQ(ask(ACTIVATE_BV_SCHEDULES, 0), 0) << dump();
    EXPECT_EQ(reload("LOAD")->getStatus(), BusinessView::Production);
    EXPECT_EQ(editionsIn(E::kScheduled).size(), 1u) << "the first run scheduled";

    // The first run falls due a few seconds after the activation.
    ASSERT_TRUE(zqtest::waitUntil([&] { return !editionsIn(E::kSuccessful).empty(); }, "the first run's end", std::chrono::seconds(120)))
        << dump();
    const int first = editionsIn(E::kSuccessful)[0];
    EXPECT_EQ(rowsOf(first), 1000);
    EXPECT_EQ(fresh("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") + " WHERE editionnumber = " +
                    std::to_string(first) + " AND completedts IS NOT NULL"),
              1)
        << "its completion time";
    EXPECT_EQ(statistics("TotalGoodPulls"), 1);
    EXPECT_EQ(statistics("TotalRowCountB"), 1000);
    ASSERT_TRUE(zqtest::waitUntil([&] { return inRunOrder(logged(first)); }, "the first run's records in order"))
        << joined(logged(first));
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            const std::vector<int> s = heardOf(first);
            return s.size() >= 3 && s.back() == E::kSuccessful;
        },
        "the client hearing the first run end"))
        << testing::PrintToString(heardOf(first));
    EXPECT_THAT(heardOf(first), testing::IsSupersetOf({E::kScheduled, E::kPopulating, E::kSuccessful}));

    // The next two runs, a minute apart; the third removes the first's rows.
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            const std::vector<int> done = editionsIn(E::kSuccessful);
            return !done.empty() && done.back() >= first + 2 && done.size() == 2;
        },
        "the third run's end", std::chrono::seconds(200)))
        << dump();
    ASSERT_EQ(ask(SUSPEND_BV_SCHEDULES, 0), 0) << dump();
    const std::vector<int> kept = editionsIn(E::kSuccessful);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(rowsOf(first), 0) << "the step keeps two editions";
    EXPECT_EQ(statusOf(first), -1);
    for (const int e : kept) {
        EXPECT_EQ(rowsOf(e), 1000) << e;
        EXPECT_TRUE(zqtest::waitUntil([&] { return inRunOrder(logged(e)); }, "the run's records in order"))
            << e << ": " << joined(logged(e));
    }
    EXPECT_EQ(statistics("TotalGoodPulls"), 3);
    EXPECT_EQ(reload("LOAD")->getStatus(), BusinessView::Test);
    EXPECT_TRUE(editionsIn(E::kScheduled).empty()) << "the next run unscheduled";

    ASSERT_EQ(ask(PURGE_BE, kept[0]), 0) << dump();
    EXPECT_EQ(rowsOf(kept[0]), 0);
    EXPECT_EQ(targetRows("1 = 1"), before + 1000) << "exactly one edition's rows left";

    ASSERT_EQ(ask(DROP_BV_TABLE, 0), 0) << dump();
    EXPECT_EQ(scratch.number("SELECT COUNT(*) FROM " + scratch.target("ITEMS")), -1) << "the target dropped";
    EXPECT_EQ(reload("LOAD")->getStatus(), BusinessView::Development);
    EXPECT_EQ(editionsOfStep(), 0);
    EXPECT_EQ(fresh("SELECT COUNT(*) FROM " + ServerDatabase::table("statistics") + " WHERE BVName = 'LOAD'"), 0);

    // After the server's shutdown no agent is left, whoever started it.
    ASSERT_NO_FATAL_FAILURE(stopServer());
    EXPECT_TRUE(zqtest::waitUntil([&] { return agentPids().empty(); }, "the end of every agent"))
        << testing::PrintToString(agentPids());
    const std::size_t started = journal("start").size();
    EXPECT_GE(started, 3u) << "an agent per run at least";
    if (!throughDaemon()) {
        EXPECT_THAT(journal("spawned"), testing::IsEmpty()) << "the hub started its agents itself";
        return;
    }
    // Every agent was spawned by the daemon on the server's request and
    // handed back to it by the server's release; the daemon keeps no child.
    std::size_t spawnRequests = 0;
    for (const auto& line : journal("received"))
        if (line.at("code") == std::to_string(AGENT_DAEMON_SPAWN)) {
            ++spawnRequests;
            EXPECT_EQ(line.at("module"), GetParam().module);
        }
    EXPECT_EQ(spawnRequests, started);
    EXPECT_EQ(pidsOf("spawned").size(), started);
    EXPECT_TRUE(zqtest::waitUntil([&] { return pidsOf("released") == pidsOf("spawned"); }, "every agent released"))
        << testing::PrintToString(pidsOf("released")) << " of " << testing::PrintToString(pidsOf("spawned"));
    EXPECT_THAT(journal("terminated"), testing::IsEmpty());
    const pid_t daemonPid = static_cast<pid_t>(daemon->GetProcessId());
    ASSERT_THAT(childrenOf(getpid()), testing::Contains(daemonPid)) << "the scan finds the test's own child";
    EXPECT_TRUE(zqtest::waitUntil([&] { return childrenOf(daemonPid).empty(); }, "the daemon without children"))
        << testing::PrintToString(childrenOf(daemonPid));
}

// The site this program runs (ZQ_STEP_LIFE_SITE).
std::vector<LifeSite> sitesOfThisProgram() {
    std::vector<LifeSite> out;
    for (const LifeSite& s : kSites)
        if (std::string_view(s.name) == ZQ_STEP_LIFE_SITE) out.push_back(s);
    return out;
}

INSTANTIATE_TEST_SUITE_P(AgentSites, StepLifeEndToEndPopulations, testing::ValuesIn(sitesOfThisProgram()),
                         [](const testing::TestParamInfo<LifeSite>& info) { return std::string(info.param.name); });

}  // namespace
