/*
 * Exercises the text formatter, the cluster registry keys and the resource monitor against a small
 * resource library defined here. The formatter tests need no setup, while those that reach the
 * registry use a fixture that points it at a scratch folder. The library keeps its state in
 * globals, because its entry points are plain functions, and reports from a thread that the
 * monitor test must join. That test then compares the whole journal, which checks both the order
 * of events and their text form.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "RegistryKey.h"
#include "ScratchFolder.h"
#include "clusterapi.h"
#include "clustertext.h"
#include "resourcemonitor.h"
#include "utf8.h"

namespace {

using win::cluster::formatClusterTextOf;
using win::cluster::MonitorEvent;

std::string utf8(const std::u16string& text) { return rw::utf16ToUtf8(text); }

TEST(ClusterShimText, InsertsTakeTheirArgumentsByNumberAndConversion) {
    EXPECT_EQ(utf8(formatClusterTextOf(u"Unable to open parameters key. Error: %1!u!.\n", 5u)),
              "Unable to open parameters key. Error: 5.\n");
    // The largest 32-bit unsigned number must not come out as -1, although the formatter reads it
    // through a signed int.
    EXPECT_EQ(utf8(formatClusterTextOf(u"Error %1!u! bringing resource online.\n", 4294967295u)),
              "Error 4294967295 bringing resource online.\n");
    // The poll line: id and a time whose hour is blank-padded.
    EXPECT_EQ(utf8(formatClusterTextOf(u"CLUSTERRES%1!d!: Polled at IsAlive %2!2d!:%3!02d!:%4!02d!.%5!03d!.\n", 7, 3,
                                       4, 5, 6)),
              "CLUSTERRES7: Polled at IsAlive  3:04:05.006.\n");
    // Numbers out of order, a number used twice, texts of both widths.
    EXPECT_EQ(utf8(formatClusterTextOf(u"%2 then %1!d! and %1!x! %3!S!", 255, u"wide", "narrow")),
              "wide then 255 and ff narrow");
    // The number needs more than 32 bits, so it fails if the 'l' is ignored. The "%%" between the
    // inserts must use up no argument.
    EXPECT_EQ(utf8(formatClusterTextOf(u"%1!ld! %% %2!hs!", 1234567890123L, "n")), "1234567890123 % n");
}

TEST(ClusterShimText, WhatIsNoInsertStaysAsWritten) {
    const struct {
        const char16_t* format;
        const char* text;
    } cases[] = {
        {u"no inserts", "no inserts"},
        {u"100%", "100%"},                       // a mark at the end
        {u"%0 and %x", "%0 and %x"},             // no number from 1
        {u"%1!q! left", "%1!q! left"},           // a conversion not taken
        {u"%1!d", "%1!d"},                       // no closing mark
        {u"%1!d! %3!d!", "7 %3!d!"},             // 3 after the gap at 2 is not read
    };
    // The 7 is passed with every format, though only the last one reads it; a variable-argument
    // function may leave arguments unread.
    for (const auto& c : cases) EXPECT_EQ(utf8(formatClusterTextOf(c.format, 7)), c.text) << c.text;
}

// The variable holds for the whole process, so it is set before a test's first registry call and
// removed after the test.
class ClusterShimKeys : public testing::Test {
protected:
    void SetUp() override { setenv("ZQ_REGISTRY_ROOT", m_scratch.folder("registry").c_str(), 1); }
    void TearDown() override { unsetenv("ZQ_REGISTRY_ROOT"); }
    zqtest::ScratchFolder m_scratch{"clustershim"};
};

TEST_F(ClusterShimKeys, SubKeysAreCreatedThenOpenedBelowTheClusterKey) {
    HKEY cluster = nullptr, key = nullptr, again = nullptr, opened = nullptr;
    ASSERT_EQ(ClusterRegOpenClusterKey(&cluster), 0u);
    uint32_t disposition = 0;
    ASSERT_EQ(ClusterRegCreateKey(cluster, u"Resources\\INST-1\\Parameters", 0, CLUSTER_KEY_ALL_ACCESS, nullptr,
                                  &key, &disposition),
              0u);
    EXPECT_EQ(disposition, static_cast<uint32_t>(CLUSTER_REG_CREATED_NEW_KEY));
    // Gives a second, separate handle to the same key, so both need closing.
    ASSERT_EQ(ClusterRegCreateKey(cluster, u"resources\\inst-1\\PARAMETERS", 0, CLUSTER_KEY_ALL_ACCESS, nullptr,
                                  &again, &disposition),
              0u);
    EXPECT_EQ(disposition, static_cast<uint32_t>(CLUSTER_REG_OPENED_EXISTING_KEY));  // names ignore case
    // The key lies in the registry's tree.
    zqwin::RegistryKey plain;
    // Opened by its full path from the root, past the cluster calls, which shows where they put
    // the key.
    EXPECT_EQ(plain.open(u"Cluster\\Resources\\INST-1\\Parameters"), 0);
    EXPECT_EQ(ClusterRegOpenKey(cluster, u"Resources\\INST-1", 0, &opened), 0u);
    HKEY missing = nullptr;
    EXPECT_EQ(ClusterRegOpenKey(cluster, u"Resources\\INST-2", 0, &missing), 2u);
    // The failed open has set the result to null, so there is nothing to close.
    EXPECT_EQ(missing, nullptr);
    // A null parent is refused before any path is built from it.
    EXPECT_EQ(ClusterRegCreateKey(nullptr, u"x", 0, 0, nullptr, &missing, nullptr),
              static_cast<uint32_t>(CLUSTER_ERROR_INVALID_HANDLE));
    EXPECT_EQ(ClusterRegCloseKey(nullptr), static_cast<uint32_t>(CLUSTER_ERROR_INVALID_HANDLE));
    // Closing in any order would do, as each handle stands alone.
    for (HKEY k : {opened, again, key, cluster}) EXPECT_EQ(ClusterRegCloseKey(k), 0u);
}

// A resource library of the test's own: Startup keeps the first callbacks;
// Online reports from a thread of its own and logs a line with inserts.
PSET_RESOURCE_STATUS_ROUTINE g_status = nullptr;
PLOG_EVENT_ROUTINE g_log = nullptr;
// Set by testOpen and read by the worker, which starts later, in testOnline; starting the thread
// makes the value visible to it.
RESOURCE_HANDLE g_handle = nullptr;
// Has to be joined before the process ends, since destroying a std::thread that is still joinable
// terminates the program.
std::thread g_worker;

// The id 1 is merely a value other than null that is easy to find in the journal. Without a key
// the answer is null, so the test's check of open also shows that a key was passed.
RESID testOpen(const char16_t*, HKEY key, RESOURCE_HANDLE handle) {
    g_handle = handle;
    return key ? reinterpret_cast<RESID>(1) : nullptr;
}
void testClose(RESID) {}
uint32_t testOnline(RESID, void**) {
    // Pending, log line, online: the journal must show these three in this order, as one thread
    // makes them. The status structure is reused, so the wait hint of 1000 appears in both reports
    // while the checkpoint goes from 0 to 1.
    g_worker = std::thread([] {
        RESOURCE_STATUS status{CLUSTER_RESOURCE_ONLINE_PENDING, 0, 1000, nullptr};
        g_status(g_handle, &status);
        g_log(g_handle, LOG_ERROR, u"Error %1!u! bringing resource online.\n", 5u);
        status.ResourceState = CLUSTER_RESOURCE_ONLINE;
        status.CheckPoint = 1;
        g_status(g_handle, &status);
    });
    // May be returned before or after the worker's reports; the journal reads the same, since the
    // Online entry was added before the thread existed.
    return CLUSTER_ERROR_IO_PENDING;
}
// A fixed refusal, which shows that the library's own answer comes back through the monitor: 5007.
uint32_t testOffline(RESID) { return CLUSTER_ERROR_RESOURCE_NOT_FOUND; }
void testTerminate(RESID) {}
int testAlive(RESID) { return 1; }

// The two null entries at the end say that this library does not arbitrate.
CLRES_FUNCTION_TABLE g_table{sizeof(CLRES_FUNCTION_TABLE), CLRES_VERSION_V1_00,
                             {testOpen, testClose, testOnline, testOffline, testTerminate, testAlive, testAlive,
                              nullptr, nullptr}};

uint32_t testStartup(const char16_t*, uint32_t, uint32_t, PSET_RESOURCE_STATUS_ROUTINE status, PLOG_EVENT_ROUTINE log,
                     CLRES_FUNCTION_TABLE** table) {
    // Later calls of Startup leave the first pair in place.
    if (!g_status) {
        g_status = status;
        g_log = log;
    }
    *table = &g_table;
    return 0;
}

TEST_F(ClusterShimKeys, TheMonitorJournalsCallsReportsAndLogLinesInOrder) {
    win::cluster::ResourceMonitor monitor;
    monitor.useStartup(testStartup);
    ASSERT_EQ(monitor.startup(), 0u);
    ASSERT_EQ(monitor.open("INST-1"), reinterpret_cast<RESID>(1));
    EXPECT_EQ(monitor.online("INST-1"), static_cast<uint32_t>(CLUSTER_ERROR_IO_PENDING));
    // A failed state is accepted too, so that a failure would end the wait at once and not after
    // the full minute. Here the online report lands at position 5, after three calls, one status
    // and one log line.
    const long online = monitor.waitForState("INST-1", {CLUSTER_RESOURCE_ONLINE, CLUSTER_RESOURCE_FAILED},
                                             std::chrono::seconds(60));
    // Comes before the assertion, because a failing ASSERT leaves the test at once and the thread
    // would stay unjoined.
    g_worker.join();
    ASSERT_GE(online, 0) << monitor.journalText();
    EXPECT_TRUE(monitor.looksAlive("INST-1"));
    EXPECT_EQ(monitor.offline("INST-1"), static_cast<uint32_t>(CLUSTER_ERROR_RESOURCE_NOT_FOUND));
    // Every call has returned by now, so no line shows "..." for its answer.
    EXPECT_EQ(monitor.journalText(),
              "call Startup -> 0\n"
              "call Open INST-1 -> 1\n"
              "call Online INST-1 -> 997\n"
              "status INST-1 state=129 checkpoint=0 waithint=1000\n"
              "log INST-1 error Error 5 bringing resource online.\n"
              "status INST-1 state=2 checkpoint=1 waithint=1000\n"
              "call LooksAlive INST-1 -> 1\n"
              "call Offline INST-1 -> 5007\n");
    // The resource's key was made for Open.
    zqwin::RegistryKey plain;
    // Read through the registry itself while the monitor still holds its handle to the key.
    EXPECT_EQ(plain.open(u"Cluster\\Resources\\INST-1"), 0);
    // A state that never comes is not waited for past the bound.
    EXPECT_EQ(monitor.waitForState("INST-1", {CLUSTER_RESOURCE_OFFLINE}, std::chrono::milliseconds(10)), -1);
}

// Needs no registry fixture: with no library there is no function table, and open gives up before
// it touches a key.
TEST(ClusterShimMonitor, ALibraryThatCannotBeLoadedSaysWhy) {
    win::cluster::ResourceMonitor monitor;
    std::string why;
    EXPECT_FALSE(monitor.load("/nonexistent/libnothing.so", why));
    EXPECT_FALSE(why.empty());
    // The failed load has left the monitor without a Startup, so the answer is the monitor's own.
    EXPECT_EQ(monitor.startup(), static_cast<uint32_t>(CLUSTER_ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(monitor.open("X"), nullptr);
}

}  // namespace
