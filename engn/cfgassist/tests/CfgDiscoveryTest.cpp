// Discovery through cfgica: the systems the instance knows (77) and their
// copy (17), one system discovered through its administration node or its
// host with the database entries of the profile its server answers with
// (146; the recording client stands for the server), and the entries of
// one instance (148).
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "CfgProfileTesting.h"

namespace {

using cfgatest::call;
using cfgatest::kModes;
using cfgatest::lastStatusIs;
using cfgatest::namesOf;
using cfgatest::OwnedList;
using cfgatest::RecordingClient;
using cfgatest::session;
using Names = std::vector<std::string>;

// The profile that the discovered system's server hands back.
const std::string kServerProfile =
    "[FILE_DESCRIPTION]\r\nKVTSYSTEM=FAR\r\n"
    "[INST>I1]\r\nKVTCOMM=TCPIP\r\nHostname=far.example\r\nPortnumber=50000\r\n"
    "[DB>I1:SALES]\r\nDir_entry_type=REMOTE\r\nDBName=SALES\r\n"
    "[DB>I2:HR]\r\nDir_entry_type=REMOTE\r\nDBName=HR\r\n";

// Supplies both sources of a discovery: systems.ini in the instance's cfg folder for code 77, and
// a scripted profile that the recording client returns for code 146. The tests then compare the
// aliases found and the address that was asked. Scripts have to be set before the call that uses
// them, and the lists handed out are the test's to release.
class CfgDiscovery : public cfgatest::CfgaTest {
protected:
    void writeSystems(const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and the next call reads the complete text. Earlier content is replaced.
        std::ofstream(instance_.layout().cfgFolder() + "/systems.ini", std::ios::binary) << text;
    }
    // The server's answer to the profile request.
    static void answerWith(const std::string& profile, int rc = 0, int32_t sqlcode = 0) {
        // The lambda keeps its own copy of the profile, because it runs when the request is
        // forwarded, after this function has returned and its argument may be gone.
        RecordingClient::instance().script(
            {.rc = rc, .sqlcode = sqlcode, .fill = [profile](void* data) { static_cast<cfgsGenProfile*>(data)->profile.assign(profile.c_str()); }});
    }
    // The address the profile request went to.
    static std::string askedAt() {
        const auto& calls = RecordingClient::instance().calls();
        // A text of its own keeps a request that was never sent apart from one sent with an empty
        // address.
        if (calls.empty()) return "(none)";
        const cfgAttachDasInfo& attach = calls.back().attach;
        // The address may fill its field without a terminating zero, so the length is bounded by
        // the field's size.
        return std::string(attach.address, strnlen(attach.address, sizeof attach.address));
    }
    static cfgDscvSysReq systemRequest(const char* name, const char* host) {
        cfgDscvSysReq request{};
        request.system.setName(name);
        request.system.setHostName(host);
        request.result = reinterpret_cast<cfgList<cfgAlias>*>(&request);  // overwritten by every call
        return request;
    }
    // A null list and an empty one both give no names; tests that care about the difference check
    // the pointer themselves.
    static Names aliasesOf(cfgList<cfgAlias>* list) {
        Names names;
        for (cfgAlias* a = list ? list->first() : nullptr; a; a = list->next()) names.emplace_back(a->alias.text());
        return names;
    }
};

TEST_F(CfgDiscovery, TheKnownSystemsAreReadAndCopied) {
    writeSystems("[SYS1]\nHostName=h1.example\n[SYS2]\nHostName=h2.example\n");
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        restart(mode.code);
        cfgList<cfgSys>* copy = reinterpret_cast<cfgList<cfgSys>*>(&copy);
        EXPECT_EQ(call(17, &copy).rc, 0);  // nothing read yet
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(call(77).rc, 0);
        EXPECT_EQ(call(17, &copy).rc, 0);
        OwnedList<cfgSys> held(copy);
        if (mode.mode == CFGICA_MODE_REMOTE) {
            EXPECT_EQ(copy, nullptr);  // remotely the session keeps no list
            continue;
        }
        ASSERT_NE(copy, nullptr);
        // The caller gets a list of its own and may release it while the session goes on using its
        // list.
        EXPECT_NE(copy, session().systemList);
        EXPECT_EQ(namesOf(copy), (Names{"SYS1", "SYS2"}));
        EXPECT_STREQ(copy->first()->hostName, "h1.example");
    }
    EXPECT_TRUE(RecordingClient::instance().calls().empty());
}

TEST_F(CfgDiscovery, AFailedReadLeavesNoList) {
    startSession();
    writeSystems("[SYS1]\nHostName=h1.example\n");
    // A good read comes first so that there is a list to lose: the failing one has to drop it and
    // not leave the old systems standing.
    ASSERT_EQ(call(77).rc, 0);
    // A folder where the file should be cannot be read.
    const std::string file = instance_.layout().cfgFolder() + "/systems.ini";
    // The file has to go first, since mkdir fails on a name that exists.
    ASSERT_EQ(std::remove(file.c_str()), 0);
    ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
    EXPECT_NE(call(77).rc, 0);
    EXPECT_EQ(session().systemList, nullptr);
    cfgList<cfgSys>* copy = reinterpret_cast<cfgList<cfgSys>*>(&copy);
    // The copy still answers 0, so the failed read shows only in the result of code 77.
    EXPECT_EQ(call(17, &copy).rc, 0);
    EXPECT_EQ(copy, nullptr);
}

TEST_F(CfgDiscovery, ASystemIsReachedThroughItsAdministrationNodeOrHost) {
    cfgNode withTcpip = cfgatest::tcpipNode("DAS1", "das.example");
    // A system is matched with a node by this workstation name, not by the node's name, and
    // without regard to case: "Far" answers for both FAR and far.
    withTcpip.setWkstnName("Far");
    cfgNode withoutTcpip;
    withoutTcpip.setName("DAS2");
    withoutTcpip.setWkstnName("NEAR");
    withoutTcpip.setNPIPEInfo("I", "C");
    struct DiscoverCase {
        const char* name;
        int modeCode;
        const char* system;
        const char* askedAt;
    };
    // Each request carries given.example as its host, so another address in askedAt means that a
    // node was found and used.
    const DiscoverCase cases[] = {
        {"local mode: the node's name", 64, "FAR", "DAS1"},
        {"remote mode: the node's name", 76, "far", "DAS1"},
        {"system only: the node's host", 65, "FAR", "das.example"},
        {"system only, no TCP/IP detail: the record's host", 65, "NEAR", "given.example"},
        {"no such node: the record's host", 64, "OTHER", "given.example"},
    };
    for (const DiscoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        restart(c.modeCode);
        // The nodes are put straight into the new session, so this has to follow the restart.
        cfga::replaceSlot<cfgNode>(session().adminNodeDirList, cfgatest::listOf<cfgNode>({withTcpip, withoutTcpip}));
        answerWith(kServerProfile);
        cfgDscvSysReq request = systemRequest(c.system, "given.example");
        ASSERT_EQ(call(146, &request).rc, 0);
        OwnedList<cfgAlias> held(request.result);
        EXPECT_EQ(askedAt(), c.askedAt);
        // HR is on I2, which has no INST section in the profile; its database is listed all the
        // same.
        EXPECT_EQ(aliasesOf(request.result), (Names{"SALES", "HR"}));
        // The session holds the discovered profile now.
        ASSERT_NE(session().profile, nullptr);
        EXPECT_NE(session().profile->ini.findGroup("INST>I1"), nullptr);
    }
}

TEST_F(CfgDiscovery, FailuresOfTheDiscovery) {
    startSession();
    // The server cannot be reached: its code; quietly: 81.
    answerWith("", -30081, -30081);
    cfgDscvSysReq request = systemRequest("FAR", "far.example");
    EXPECT_EQ(call(146, &request).rc, -30081);
    EXPECT_EQ(request.result, nullptr);
    answerWith("", 0, -1);
    // The request is built anew so that its result is non-null again; otherwise a null left by the
    // call before would pass for this one's.
    request = systemRequest("FAR", "far.example");
    // The client itself answered 0 and only the sqlcode is negative, so the call supplies 81
    // instead of passing the 0 on.
    EXPECT_EQ(call(146, &request).rc, 81);
    EXPECT_EQ(request.result, nullptr);
    // A profile without databases.
    answerWith("[FILE_DESCRIPTION]\r\nKVTSYSTEM=FAR\r\n");
    request = systemRequest("FAR", "far.example");
    EXPECT_EQ(call(146, &request).rc, 0);
    EXPECT_EQ(request.result, nullptr);
    // A profile that cannot be read answers the read's failure (the file
    // is written by the class library, read back through the layer).
    RecordingClient::instance().script({.fill = [](void* data) {
        static_cast<cfgsGenProfile*>(data)->profile.assign(kServerProfile.c_str());
        // The fault is set while the answer arrives, so that opens made earlier in the call cannot
        // use it up and it hits the reading back of the profile.
        kvtFaultSet("open:1:eio");
    }});
    request = systemRequest("FAR", "far.example");
    EXPECT_NE(call(146, &request).rc, 0);
    EXPECT_EQ(request.result, nullptr);
}

TEST_F(CfgDiscovery, TheEntriesOfOneInstance) {
    startSession();
    cfgDscvInstReq request{};
    cfgSetText(request.instance, sizeof request.instance, "i1");
    // The source is still null here. The answer is an empty list and not null, unlike code 146 for
    // a profile without databases.
    EXPECT_EQ(call(148, &request).rc, 0);
    ASSERT_NE(request.result, nullptr);
    EXPECT_EQ(request.result->count, 0);
    cfgList<cfgAlias>::release(request.result);

    auto* source = cfgList<cfgAlias>::create();
    // The request asks for "i1": SALES under I1 and PAY under i1 match, HR under I2 does not, and
    // the order of the source is kept.
    for (auto [alias, instance] : {std::pair{"SALES", "I1"}, std::pair{"HR", "I2"}, std::pair{"PAY", "i1"}}) {
        cfgAlias* a = source->append();
        a->alias.assign(alias);
        a->instance.assign(instance);
    }
    OwnedList<cfgAlias> held(source);
    request.source = source;
    EXPECT_EQ(call(148, &request).rc, 0);
    OwnedList<cfgAlias> result(request.result);
    EXPECT_EQ(aliasesOf(request.result), (Names{"SALES", "PAY"}));
    // The source is only read, so it keeps its three entries and remains the caller's to release.
    EXPECT_EQ(source->count, 3);
}

}  // namespace
