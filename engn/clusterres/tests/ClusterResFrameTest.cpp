// The library's frame: Startup and its table, Open and the resource names,
// the table of 100 resources, the alive polls, Close and Terminate.
#include <cstdarg>
#include <regex>

#include "ClusterResTesting.h"
#include "clustertext.h"
#include "crtrace.h"
#include "sqlt.h"

namespace clusterrestest {
namespace {

// Callbacks of the test's own, to tell which pair the library kept.
int g_firstLogs = 0, g_secondLogs = 0;
uint32_t noStatus(RESOURCE_HANDLE, RESOURCE_STATUS*) { return 0; }
void firstLog(RESOURCE_HANDLE, LOG_LEVEL, const char16_t*, ...) { ++g_firstLogs; }
void secondLog(RESOURCE_HANDLE, LOG_LEVEL, const char16_t*, ...) { ++g_secondLogs; }
std::vector<std::string> g_lines;
void capturingLog(RESOURCE_HANDLE, LOG_LEVEL, const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string line;  // the library's texts are ASCII
    for (char16_t c : win::cluster::formatClusterText(format, arguments)) line += static_cast<char>(c);
    g_lines.push_back(line);
    va_end(arguments);
}

TEST_F(ClusterResTest, StartupChecksTheVersionWindowAndTheTypeAndHandsOutTheTable) {
    struct Case {
        const char16_t* type;
        uint32_t lowest, highest, result;
    } cases[] = {
        {u"KVT", 0x100, 0x100, 0},     {u"kvt", 0x100, 0x100, 0},     {u"Kvt", 0x80, 0x200, 0},
        {u"KVT", 0x101, 0x200, 1306},  {u"KVT", 0x80, 0xFF, 1306},    {u"OTHER", 0x100, 0x100, 126},
        {u"KVTX", 0x100, 0x100, 126},  {u"", 0x100, 0x100, 126},
    };
    for (const Case& c : cases) {
        CLRES_FUNCTION_TABLE* table = nullptr;
        EXPECT_EQ(clusterres::Startup(c.type, c.lowest, c.highest, noStatus, firstLog, &table), c.result)
            << c.lowest << " " << c.highest;
        EXPECT_EQ(table != nullptr, c.result == 0) << "a table only with success";
        if (!table) continue;
        EXPECT_EQ(table->TableSize, sizeof(CLRES_FUNCTION_TABLE));
        EXPECT_EQ(table->Version, static_cast<uint32_t>(CLRES_VERSION_V1_00));
        const CLRES_V1_FUNCTIONS& f = table->V1Functions;
        EXPECT_TRUE(f.Open && f.Close && f.Online && f.Offline && f.Terminate && f.LooksAlive && f.IsAlive);
        EXPECT_EQ(f.Arbitrate, nullptr);
        EXPECT_EQ(f.Release, nullptr);
    }
}

TEST_F(ClusterResTest, ASecondStartupKeepsTheFirstCallbacks) {
    CLRES_FUNCTION_TABLE* table = nullptr;
    g_firstLogs = g_secondLogs = 0;
    ASSERT_EQ(clusterres::Startup(u"KVT", 0x100, 0x100, noStatus, firstLog, &table), 0u);
    ASSERT_EQ(clusterres::Startup(u"KVT", 0x100, 0x100, noStatus, secondLog, &table), 0u);
    // An Open that fails logs through the callbacks kept.
    EXPECT_EQ(table->V1Functions.Open(u"INST1", nullptr, nullptr), nullptr);
    EXPECT_EQ(g_firstLogs, 1);
    EXPECT_EQ(g_secondLogs, 0);
}

TEST_F(ClusterResTest, OpenTakesInstanceAndNodeFromTheResourceName) {
    struct Case {
        const char* name;
        const char* instance;
        int node;
        bool partitioned;
    } cases[] = {
        {"INST1-12", "INST1", 12, true}, {"INST1", "INST1", -1, false}, {"INST1-", "INST1", 0, true},
        {"A-B-3", "A", 0, true},         {"INST1-7x", "INST1", 7, true},
    };
    for (const Case& c : cases) {
        RESID id = openResource(c.name);
        ASSERT_NE(id, nullptr) << c.name;
        clusterres::EntryRef entry = clusterres::entryOf(id);
        ASSERT_TRUE(entry) << c.name;
        EXPECT_EQ(entry->instance, c.instance) << c.name;
        EXPECT_EQ(entry->node, c.node) << c.name;
        EXPECT_EQ(entry->partitioned, c.partitioned) << c.name;
        EXPECT_EQ(entry->serviceName, c.name);
        EXPECT_TRUE(entry->parametersKey) << "the Parameters key stays open";
        monitor().close(c.name);
        EXPECT_FALSE(clusterres::entryOf(id)) << c.name;
    }
}

TEST_F(ClusterResTest, NamesThatCannotNameAnInstanceServiceAreRefusedBeforeAPathIsMade) {
    const std::string longName(64, 'N');
    for (const std::string& name : {longName, std::string("INSTANCE1234"), std::string("../x"), std::string("a/b"),
                                    std::string("..-1"), std::string("-3"), std::string("")}) {
        EXPECT_EQ(openResource(name), nullptr) << name;
        EXPECT_TRUE(hasLine(name, "Resource name is not an instance or node service name. Error: " +
                                      std::to_string(static_cast<uint32_t>(SQLO_INSTANCE_NOT_VALID)) + "."))
            << name << "\n" << monitor().journalText();
    }
    EXPECT_NE(openResource(std::string(8, 'I') + "-" + std::string(54, '1')), nullptr) << "63 characters";
}

TEST_F(ClusterResTest, AnOpenWithoutItsKeyFailsWithTheKeysError) {
    CLRES_FUNCTION_TABLE* table = nullptr;
    g_lines.clear();
    ASSERT_EQ(clusterres::Startup(u"KVT", 0x100, 0x100, noStatus, capturingLog, &table), 0u);
    // The cluster service gave no key: the Parameters key cannot be made.
    EXPECT_EQ(table->V1Functions.Open(u"INST1", nullptr, nullptr), nullptr);
    EXPECT_EQ(g_lines, std::vector<std::string>{"Unable to open parameters key. Error: 6.\n"});
}

TEST_F(ClusterResTest, TheHundredAndFirstResourceFindsNoSlotAndAFreedIdIsHandedOutAgain) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) {
        names.push_back("INST-" + std::to_string(i));
        ASSERT_EQ(openResource(names.back()), reinterpret_cast<RESID>(static_cast<uintptr_t>(i + 1)));
    }
    EXPECT_EQ(openResource("INST-100"), nullptr);
    EXPECT_TRUE(hasLine("INST-100", "No more resource entries available."));
    monitor().close("INST-41");
    EXPECT_EQ(openResource("INST-101"), reinterpret_cast<RESID>(42));
}

TEST_F(ClusterResTest, AlivePollsAnswerWhetherTheServiceRunsAndEachWritesItsPollLine) {
    zqtest::KvtClusterRig& r = rig();
    r.installFake("KVTT", -1);
    ASSERT_NE(openResource("KVTT"), nullptr);
    EXPECT_FALSE(monitor().looksAlive("KVTT"));
    EXPECT_FALSE(monitor().isAlive("KVTT"));
    ASSERT_EQ(r.tool({"start", "KVTT"}), 0);
    EXPECT_TRUE(monitor().looksAlive("KVTT"));
    EXPECT_TRUE(monitor().isAlive("KVTT"));
    const std::regex poll("CLUSTERRES1: Polled at IsAlive [ 12][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{3}\\.");
    const std::vector<std::string> lines = logLines("KVTT");
    ASSERT_EQ(lines.size(), 4u) << monitor().journalText();
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, poll)) << line;
    // A missing service and ids without an entry answer FALSE.
    ASSERT_NE(openResource("NOSUCH"), nullptr);
    EXPECT_FALSE(monitor().looksAlive("NOSUCH"));
    for (uintptr_t id : {uintptr_t(0), uintptr_t(77), uintptr_t(101), ~uintptr_t(0)}) {
        EXPECT_EQ(clusterres::LooksAlive(reinterpret_cast<RESID>(id)), 0) << id;
        EXPECT_EQ(clusterres::IsAlive(reinterpret_cast<RESID>(id)), 0) << id;
    }
}

TEST_F(ClusterResTest, CloseTerminatesARunningResourceFirstAndAStoppedOneNot) {
    zqtest::KvtClusterRig& r = rig();
    r.installFake("KVTT", -1);
    ASSERT_NE(openResource("KVTT"), nullptr);
    monitor().close("KVTT");
    EXPECT_FALSE(hasLine("KVTT", "Terminate request."));
    ASSERT_NE(openResource("KVTT"), nullptr);
    ASSERT_EQ(r.tool({"start", "KVTT"}), 0);
    monitor().close("KVTT");
    const std::vector<std::string> lines = logLines("KVTT");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Terminate request."), 1) << monitor().journalText();
    // The termination request reached the engine queue and the service ended.
    EXPECT_TRUE(r.waitForState("KVTT", 1));
    const std::vector<std::string> record = r.record("KVTT");
    EXPECT_NE(std::find(record.begin(), record.end(), "request 596 101"), record.end());
}

// The count of the service state queries in the trace file since `from`.
std::size_t stateQueries(const std::string& trace) {
    std::size_t count = 0;
    for (std::size_t at = trace.find("0x1AEA0056"); at != std::string::npos; at = trace.find("0x1AEA0056", at + 1))
        ++count;
    return count;
}

TEST_F(ClusterResTest, TerminateOfAServiceThatNeverStopsPollsFiveTimesAndClosesTheQueues) {
    zqtest::KvtClusterRig& r = rig(2);
    r.installFake("KVTT-1", 1, {"--ignore-stop"});
    ASSERT_NE(openResource("KVTT-1"), nullptr);
    ASSERT_EQ(r.tool({"start", "KVTT-1"}), 0);
    const std::string folder = r.scratchFile("trace");
    std::filesystem::create_directories(folder);
    sqltSetDiagPath(folder.c_str());
    sqltSetTraceFlags(clusterres::traceWord(clusterres::kTraceComponent), SQLT_TRACE_ENTRY);
    monitor().terminate("KVTT-1");
    sqltSetTraceFlags(clusterres::traceWord(clusterres::kTraceComponent), 0);
    sqltSetDiagPath(nullptr);
    std::string trace;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(file.path());
        trace += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(stateQueries(trace), 5u) << trace;
    EXPECT_EQ(r.state("KVTT-1"), 4u) << "the service ran on";
    const std::vector<std::string> record = r.record("KVTT-1");
    EXPECT_NE(std::find(record.begin(), record.end(), "request 596 101"), record.end()) << "node 1's own queue";
    // The queues were closed: a second Terminate opens them again.
    monitor().terminate("KVTT-1");
}

TEST_F(ClusterResTest, TerminateWithoutAnEngineQueueEndsAtOnce) {
    zqtest::KvtClusterRig& r = rig();
    r.installFake("KVTT", -1);
    ASSERT_NE(openResource("KVTT"), nullptr);
    monitor().terminate("KVTT");  // no process holds the queue
    EXPECT_EQ(logLines("KVTT"), std::vector<std::string>{"Terminate request."});
    clusterres::Terminate(reinterpret_cast<RESID>(55));  // no entry: nothing
}

}  // namespace
}  // namespace clusterrestest
