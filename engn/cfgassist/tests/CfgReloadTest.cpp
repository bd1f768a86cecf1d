// The reload of the session's caches through cfgica (code 60): the sixteen
// loads in their order, the failures each may meet without stopping, and a
// failure that ends the reload; remotely through the recording client and
// on the test instance.
#include <gtest/gtest.h>

#include <vector>

#include "CfgaTesting.h"

namespace {

using cfgatest::call;
using cfgatest::RecordingClient;
using cfgatest::session;

// The tasks of the sixteen loads, in their order.
const std::vector<int> kLoads = {78, 73, 86, 74, 82, 197, 198, 91, 95, 96, 113, 114, 137, 158, 162, 164};

class CfgReload : public cfgatest::CfgaTest {
protected:
    void SetUp() override {
        cfgatest::CfgaTest::SetUp();
        kvtcfgtest::odbcKindsFolder();
    }
    // The next loads' answers: `failures` of the steps given (1 to 16), 0
    // for the others.
    static void script(std::vector<std::pair<int, int>> failures) {
        for (size_t step = 1; step <= kLoads.size(); ++step) {
            cfgatest::ScriptedReply reply;
            for (const auto& [at, rc] : failures)
                if (static_cast<size_t>(at) == step) reply = {.rc = rc, .sqlcode = rc};
            RecordingClient::instance().script(reply);
        }
    }
};

TEST_F(CfgReload, TheSixteenLoadsRunInTheirOrder) {
    startSession(76);
    ASSERT_EQ(call(60).rc, 0);
    EXPECT_EQ(cfgatest::forwardedTasks(), kLoads);
    // Every cache that a load keeps is there, empty when the server sent none.
    cfgSession& s = session();
    for (const cfgListHeader* list :
         {static_cast<cfgListHeader*>(s.instanceList), static_cast<cfgListHeader*>(s.dbDirList),
          static_cast<cfgListHeader*>(s.dcsList), static_cast<cfgListHeader*>(s.nodeDirList),
          static_cast<cfgListHeader*>(s.adminNodeDirList), static_cast<cfgListHeader*>(s.instanceRegList),
          static_cast<cfgListHeader*>(s.globalRegList), static_cast<cfgListHeader*>(s.dbmConfigList),
          static_cast<cfgListHeader*>(s.systemCliList), static_cast<cfgListHeader*>(s.userCliList),
          static_cast<cfgListHeader*>(s.systemOdbcList), static_cast<cfgListHeader*>(s.userOdbcList)})
        EXPECT_NE(list, nullptr);
    EXPECT_NE(s.localTcpip, nullptr);
    EXPECT_NE(s.localAppc, nullptr);
}

TEST_F(CfgReload, AMissingOrEmptyDirectoryDoesNotStopIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> failures;
        int rc;
        size_t loads;
    };
    const Case cases[] = {
        {"the four expected codes", {{2, -1031}, {3, -1311}, {4, -1802}, {5, -1027}}, 0, 16},
        {"the node codes at the administration node directory", {{4, -1027}, {5, -1802}}, 0, 16},
        {"a warning", {{9, 12}}, 0, 16},
        {"a directory code where it is not expected", {{1, -1031}}, -1031, 1},
        {"the database-manager configuration fails", {{8, -1}}, -1, 8},
        {"the last load fails", {{16, -5}}, 0, 16},  // a failed protocol read is no failure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        call(1);
        RecordingClient::instance().reset();
        startSession(76);
        // A cache of a later step keeps what it held when the reload stops.
        session().systemCliList = cfgList<cfgCliDsn>::create();
        session().systemCliList->append()->setName("BEFORE");
        script(c.failures);
        EXPECT_EQ(call(60).rc, c.rc);
        EXPECT_EQ(cfgatest::forwardedTasks(), std::vector<int>(kLoads.begin(), kLoads.begin() + c.loads));
        EXPECT_EQ(cfgatest::namesOf(session().systemCliList),
                  c.loads < 9 ? std::vector<std::string>{"BEFORE"} : std::vector<std::string>{});
    }
}

TEST_F(CfgReload, TheFailingLoadsStatusIsTheCallsOwn) {
    startSession(76);
    script({{8, -1}});
    const cfgatest::Reply reply = call(60);
    EXPECT_EQ(reply.rc, -1);
    EXPECT_EQ(cfga::lastCallStatusForTests().sqlcode, -1);
    EXPECT_EQ(session().localTcpip, nullptr);
    EXPECT_EQ(session().systemCliList, nullptr);
}

TEST_F(CfgReload, OnAnInstanceWithoutDirectoriesEveryCacheIsLoaded) {
    startSession();
    ASSERT_EQ(call(60).rc, 0);
    cfgSession& s = session();
    ASSERT_NE(s.instanceList, nullptr);
    EXPECT_EQ(cfgatest::namesOf(s.instanceList), (std::vector<std::string>{"KVTT"}));
    for (const cfgListHeader* list : {static_cast<cfgListHeader*>(s.dbDirList), static_cast<cfgListHeader*>(s.dcsList),
                                      static_cast<cfgListHeader*>(s.nodeDirList),
                                      static_cast<cfgListHeader*>(s.adminNodeDirList)}) {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count, 0);
    }
    ASSERT_NE(s.dbmConfigList, nullptr);
    EXPECT_GT(s.dbmConfigList->count, 0);
    uint8_t flags[5] = {};
    ASSERT_EQ(call(134, flags).rc, 0);
    EXPECT_EQ(flags[0], 1);  // TCP/IP
    EXPECT_EQ(flags[3], 1);  // named pipes
    EXPECT_TRUE(RecordingClient::instance().calls().empty());
}

}  // namespace
