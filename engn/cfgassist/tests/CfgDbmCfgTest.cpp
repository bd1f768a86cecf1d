// The database-manager configuration through cfgica: the session's list
// (91, 92, 14), a parameter changed (93) with and without the attachment,
// the parameter information (151) and the lists read for the caller (152,
// 153), locally on the test instance (started by the attachment's tests),
// in remote mode through the recording client and in system-only mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CfgaTesting.h"
#include "cfgcalls.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "targetpaths.h"

namespace {

using cfgatest::call;
using cfgatest::OwnedList;
using cfgatest::RecordingClient;
using cfgatest::session;

cfgDBMCFG parameter(const char* name, const char* value, uint8_t attach = 0) {
    cfgDBMCFG parm;
    parm.setName(name);
    parm.setValue(value);
    parm.attachFlag = attach;
    return parm;
}

// The names and values of a list, "NAME=value" in order.
std::vector<std::string> entriesOf(cfgList<cfgDBMCFG>* list) {
    std::vector<std::string> entries;
    for (cfgDBMCFG* p = list ? list->first() : nullptr; p; p = list->next())
        entries.push_back(std::string(p->name.text()) + "=" + p->value.text());
    return entries;
}

// The position of `name` in the session's list, -1 when it is not there.
int positionOf(const char* name) {
    const std::vector<std::string> entries = entriesOf(session().dbmConfigList);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].rfind(std::string(name) + "=", 0) == 0) return static_cast<int>(i);
    return -1;
}

// The value the instance's dbm.cfg holds for `name`.
std::string fileValue(const char* name) {
    cfgList<cfgDBMCFG>* list = nullptr;
    sqlca ca{};
    EXPECT_EQ(cfgReadDbmDirectory(CFG_READ_VALUES, &list, &ca), 0);
    OwnedList<cfgDBMCFG> held(list);
    for (cfgDBMCFG* p = list ? list->first() : nullptr; p; p = list->next())
        if (std::string(p->name.text()) == name) return p->value.text();
    return "<none>";
}

std::vector<std::string> copiedOut() {
    cfgList<cfgDBMCFG>* copy = nullptr;
    EXPECT_EQ(call(14, &copy).rc, 0);
    OwnedList<cfgDBMCFG> held(copy);
    return entriesOf(copy);
}

// A list of one parameter, for the server's answers.
cfgList<cfgDBMCFG>* serverList(const char* name, const char* value) {
    auto* list = cfgList<cfgDBMCFG>::create();
    *list->append() = parameter(name, value);
    return list;
}

class CfgDbmCfg : public cfgatest::CfgaTest {};

TEST_F(CfgDbmCfg, TheLoadedListIsCopiedOutAndAChangeIsWrittenAndUpdatedInPlace) {
    startSession();
    ASSERT_EQ(call(91).rc, 0);
    const int at = positionOf("DIAGLEVEL");
    ASSERT_GE(at, 0);
    const std::vector<std::string> before = copiedOut();
    EXPECT_EQ(before, entriesOf(session().dbmConfigList));

    cfgDBMCFG change = parameter("diaglevel", "1");
    change.flag = 7;
    ASSERT_EQ(call(93, &change).rc, 0);
    EXPECT_EQ(fileValue("DIAGLEVEL"), "1");
    // The cached element takes the caller's name, value and flag where it was.
    const std::vector<std::string> after = copiedOut();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[at], "diaglevel=1");
    cfgDBMCFG* cached = session().dbmConfigList->find([](const cfgDBMCFG& p) { return p.flag == 7; });
    ASSERT_NE(cached, nullptr);

    // A value the table refuses is not written and leaves the list alone.
    cfgDBMCFG refused = parameter("DIAGLEVEL", "9");
    EXPECT_LT(call(93, &refused).rc, 0);
    EXPECT_EQ(fileValue("DIAGLEVEL"), "1");
    EXPECT_EQ(copiedOut()[at], "diaglevel=1");
}

TEST_F(CfgDbmCfg, WithoutALoadedListCopiesAnswerDiagnostic73AndAResetLeavesAnEmptyOne) {
    for (const cfgatest::ModeCase& mode : cfgatest::kModes) {
        SCOPED_TRACE(mode.name);
        call(1);
        startSession(mode.code);
        cfgList<cfgDBMCFG>* copy = nullptr;
        EXPECT_EQ(call(14, &copy).rc, CFGICA_RC_INTERNAL);
        EXPECT_TRUE(cfgatest::lastStatusIs(CFGICA_RC_INTERNAL, "cfggDbm", {"73"}));
        EXPECT_EQ(copy, nullptr);
    }
    // System-only mode: the reset leaves an empty list; a change is appended
    // once and updated after.
    ASSERT_EQ(call(92).rc, 0);
    EXPECT_TRUE(copiedOut().empty());
    cfgDBMCFG first = parameter("SVCENAME", "kvtc_one");
    ASSERT_EQ(call(93, &first).rc, 0);
    cfgDBMCFG second = parameter("NNAME", "HOSTA");
    ASSERT_EQ(call(93, &second).rc, 0);
    cfgDBMCFG again = parameter("svcename", "50001");
    ASSERT_EQ(call(93, &again).rc, 0);
    EXPECT_EQ(copiedOut(), (std::vector<std::string>{"svcename=50001", "NNAME=HOSTA"}));
    EXPECT_TRUE(RecordingClient::instance().calls().empty());
}

TEST_F(CfgDbmCfg, ALocalResetThatFailsLeavesAnEmptyListAndReadsNothing) {
    startSession();
    ASSERT_EQ(call(91).rc, 0);
    kvtFaultFailWrite(1, KVT_FAULT_WRITE_EIO);
    EXPECT_LT(call(92).rc, 0);
    kvtFaultReset();
    EXPECT_TRUE(copiedOut().empty());
}

TEST_F(CfgDbmCfg, RemoteRequestsForwardTheirCodesAndKeepOnlyWhatSucceeded) {
    startSession(76);
    RecordingClient& client = RecordingClient::instance();
    client.script({.fill = [](void* data) { *static_cast<cfgList<cfgDBMCFG>**>(data) = serverList("DIAGLEVEL", "2"); }});
    ASSERT_EQ(call(91).rc, 0);
    EXPECT_EQ(copiedOut(), (std::vector<std::string>{"DIAGLEVEL=2"}));

    // A failed read leaves an empty list and releases what came back.
    client.script({.rc = -1, .sqlcode = -1, .fill = [](void* data) {
                       *static_cast<cfgList<cfgDBMCFG>**>(data) = serverList("DIAGLEVEL", "4");
                   }});
    EXPECT_EQ(call(91).rc, -1);
    EXPECT_TRUE(copiedOut().empty());

    // A failed remote reset leaves no list at all.
    client.script({.rc = -1, .sqlcode = -1});
    EXPECT_EQ(call(92).rc, -1);
    EXPECT_EQ(session().dbmConfigList, nullptr);

    client.reset();
    client.script({});  // the reset
    client.script({.fill = [](void* data) { *static_cast<cfgList<cfgDBMCFG>**>(data) = serverList("NNAME", "A"); }});
    ASSERT_EQ(call(92).rc, 0);  // reset, then read
    cfgDBMCFG change = parameter("NNAME", "B");
    ASSERT_EQ(call(93, &change).rc, 0);
    EXPECT_EQ(copiedOut(), (std::vector<std::string>{"NNAME=B"}));
    cfgList<cfgDBMCFG>* forCaller = nullptr;
    EXPECT_EQ(call(152, &forCaller).rc, 0);
    EXPECT_EQ(call(153, &forCaller).rc, 0);
    ASSERT_EQ(client.calls().size(), 5u);
    const std::vector<int> tasks = {client.calls()[0].task, client.calls()[1].task, client.calls()[2].task,
                                    client.calls()[3].task, client.calls()[4].task};
    EXPECT_EQ(tasks, (std::vector<int>{92, 91, 93, 152, 153}));
    EXPECT_EQ(client.calls()[2].data, &change);
    EXPECT_EQ(client.calls()[3].data, &forCaller);
}

TEST_F(CfgDbmCfg, TheListsForTheCallerAndTheInformationOfAParameter) {
    startSession(65);
    // Code 152 reads the defaults locally also in system-only mode; 153 gives none there.
    cfgList<cfgDBMCFG>* defaults = nullptr;
    ASSERT_EQ(call(152, &defaults).rc, 0);
    OwnedList<cfgDBMCFG> held(defaults);
    const std::vector<std::string> entries = entriesOf(defaults);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "DIAGLEVEL=3"), entries.end());
    cfgList<cfgDBMCFG>* attached = serverList("X", "Y");
    OwnedList<cfgDBMCFG> old(attached);
    ASSERT_EQ(call(153, &attached).rc, 0);
    EXPECT_EQ(attached, nullptr);
    EXPECT_EQ(session().dbmConfigList, nullptr);  // neither touches the session's list

    cfgDbmInfoRequest info;
    info.parameter = parameter("DIAGLEVEL", "");
    ASSERT_EQ(call(151, &info).rc, 0);
    EXPECT_STREQ(info.info.name, "DIAGLEVEL");
    EXPECT_STREQ(info.info.type, "U16");
    EXPECT_EQ(info.info.maximum, 4);
    cfgDbmInfoRequest unknown;
    unknown.parameter = parameter("NO_SUCH_PARM", "");
    EXPECT_EQ(call(151, &unknown).rc, CFGICA_RC_INTERNAL);
    EXPECT_TRUE(cfgatest::lastStatusIs(CFGICA_RC_INTERNAL, "cfggDbmI", {"74"}));
}

TEST_F(CfgDbmCfg, AnAttachmentThatFailsIsLoggedAndChangesNothing) {
    startSession();
    ASSERT_EQ(call(91).rc, 0);
    const std::string before = fileValue("DIAGLEVEL");
    cfgDBMCFG change = parameter("DIAGLEVEL", before == "1" ? "2" : "1", 1);
    // The instance is not started: its node does not answer.
    EXPECT_EQ(call(93, &change).rc, SQLE_RC_NOT_STARTED);
    EXPECT_EQ(fileValue("DIAGLEVEL"), before);
    EXPECT_EQ(copiedOut()[positionOf("DIAGLEVEL")], "DIAGLEVEL=" + before);
    cfgList<cfgDBMCFG>* attached = nullptr;
    EXPECT_EQ(call(153, &attached).rc, SQLE_RC_NOT_STARTED);
    EXPECT_EQ(attached, nullptr);
    const std::string log = diagnosticLog();
    EXPECT_NE(log.find("sqleatcp: sqlcode = " + std::to_string(SQLE_RC_NOT_STARTED)), std::string::npos) << log;
}

// The same on an instance whose node runs.
class CfgDbmCfgAttached : public cfgatest::CfgaTest {
protected:
    CfgDbmCfgAttached() : CfgaTest({KVT_INSTD, ZQ_SERVICE_TOOL}, {KVT_SYS_LIBRARY}) {}
    void SetUp() override {
        CfgaTest::SetUp();
        kvtStartRequest request{};
        sqlca ca{};
        kvtInstanceStart(SQLE_API_VERSION, &request, &ca);
        ASSERT_EQ(ca.sqlcode, 0) << "the test instance does not start";
    }
};

TEST_F(CfgDbmCfgAttached, AChangeAndAReadRunWhileAttachedAndDetachAfterwards) {
    startSession();
    ASSERT_EQ(call(91).rc, 0);
    cfgDBMCFG change = parameter("DIAGLEVEL", "0", 1);
    ASSERT_EQ(call(93, &change).rc, 0);
    EXPECT_EQ(fileValue("DIAGLEVEL"), "0");
    EXPECT_EQ(copiedOut()[positionOf("DIAGLEVEL")], "DIAGLEVEL=0");
    cfgList<cfgDBMCFG>* attached = nullptr;
    ASSERT_EQ(call(153, &attached).rc, 0);
    OwnedList<cfgDBMCFG> held(attached);
    const std::vector<std::string> entries = entriesOf(attached);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "DIAGLEVEL=0"), entries.end());
    // Nothing is left attached.
    sqlca ca{};
    sqledtin_api(&ca);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_NOT_ATTACHED);
}

}  // namespace
