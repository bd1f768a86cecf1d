// The local protocol settings through cfgica: the reads into the session
// (137, 158, 162, 164) and their flags (134), the copies out (135, 157,
// 161, 163, 201, 202), the class library's methods on the caller's object
// (138 to 140, 212, 216, 136, 181, 182, 184, 215), the NetBIOS name table of
// the other instances (213, 165) and the saves (166, 38, 39); on the test
// instance, on two more instances of its root, remotely through the
// recording client and in system-only mode.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CfgaTesting.h"
#include "cfgaprotocols.h"
#include "cfgcalls.h"
#include "cfgcodes.h"
#include "cfgfile.h"
#include "instlayout.h"
#include "sqloinst.h"
#include "sqlomem.h"

namespace {

using cfgatest::call;
using cfgatest::OwnedList;
using cfgatest::RecordingClient;
using cfgatest::session;

cfgDBMCFG parameter(const char* name, const char* value) {
    cfgDBMCFG parm;
    parm.setName(name);
    parm.setValue(value);
    return parm;
}

// Sets a database-manager parameter of an instance's dbm.cfg.
void setManagerValue(const kvt::inst::InstanceLayout& layout, const char* name, const char* value) {
    // A failed ASSERT leaves just this helper. A test that must stop then wraps the call in
    // ASSERT_NO_FATAL_FAILURE, as addInstances does.
    ASSERT_EQ(kvt::inst::updateConfig(layout.dbmCfg(), kvt::inst::ConfigScope::DatabaseManager,
                                      [&](kvt::inst::ConfigBlock& block) { return block.set(name, value); }),
              0);
}

// Asks the engine, not the session, for the instance. The two can differ after a switch, so the
// tests compare this result and session().instanceName separately.
std::string currentInstance() {
    char name[SQLO_INSTANCE_NAME_SIZE] = {};
    EXPECT_EQ(sqlogins(name), 0);
    return name;
}

// append() without an argument adds an element and returns it, and the value is then assigned to
// it. The list is the receiver's to release.
cfgList<cfgString>* texts(std::initializer_list<const char*> values) {
    auto* list = cfgList<cfgString>::create();
    for (const char* value : values) *list->append() = value;
    return list;
}

// Walks with the list's own position, so it must not be called in the middle of another walk over
// the same list. A null list gives an empty vector.
std::vector<std::string> textsOf(cfgList<cfgString>* list) {
    std::vector<std::string> out;
    for (cfgString* text = list ? list->first() : nullptr; text; text = list->next()) out.emplace_back(text->text());
    return out;
}

// Each test gets its own services file through ZQS_SERVICES. Its single entry holds port 40000,
// which the conflict case below relies on.
class CfgProtocolTask : public cfgatest::CfgaTest {
protected:
    void SetUp() override {
        cfgatest::CfgaTest::SetUp();
        scratch_.write("services", "other 40000/tcp\n");
        setenv("ZQS_SERVICES", scratch_.file("services").c_str(), 1);
    }
    // The variable is removed first, so that it does not go on naming this test's scratch folder.
    void TearDown() override {
        unsetenv("ZQS_SERVICES");
        cfgatest::CfgaTest::TearDown();
    }
    std::vector<int> flags() {
        // The 9s show that call 134 writes all five bytes: one it left alone would come back as 9,
        // which no expectation accepts.
        uint8_t bytes[5] = {9, 9, 9, 9, 9};
        EXPECT_EQ(call(134, bytes).rc, 0);
        return {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]};
    }
    // Two more instances beside the test's own, "KVTT": KVTB with the
    // workstation name "HOSTB", KVTC without one.
    void addInstances() {
        // Both are made under the root of the test's own instance, so that call 78 lists three.
        // KVTC gets no NNAME and so stands for an instance that adds no name to the table.
        for (const char* name : {"KVTB", "KVTC"}) {
            std::optional<kvt::inst::InstanceLayout> layout = kvt::inst::InstanceLayout::make(instance_.root(), name);
            ASSERT_TRUE(layout);
            ASSERT_EQ(kvt::inst::createInstance(*layout), 0);
            if (std::string(name) == "KVTB") {
                ASSERT_NO_FATAL_FAILURE(setManagerValue(*layout, "NNAME", "HOSTB"));
            }
        }
    }

    zqtest::ScratchFolder scratch_{"cfgaprot"};
};

TEST_F(CfgProtocolTask, TheReadsCacheWhatTheClassLibraryReadsAndTheFlagsTellIt) {
    startSession();
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0, 0, 0}));
    // Byte 0 follows the TCP/IP read (137) and byte 4 the APPC read (164), as later tests show one
    // at a time. All four calls answer 0, even the NetBIOS read that caches nothing, so the flags
    // and not the return code tell what is there.
    for (int code : {137, 158, 162, 164}) EXPECT_EQ(call(code).rc, 0) << code;
    // NetBIOS is not on this platform: its read leaves it unavailable.
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0, 1, 1}));
    EXPECT_EQ(session().localNetbios, nullptr);
    cfgbNPIPE npipe;
    ASSERT_EQ(call(161, &npipe).rc, 0);
    EXPECT_STREQ(npipe.instanceName, "KVTT");
    // Gets without cached settings change nothing.
    ASSERT_EQ(call(158).rc, 0);
    cfgbNETBIOS netbios;
    netbios.setNname("MINE");
    EXPECT_EQ(call(157, &netbios).rc, 0);
    EXPECT_STREQ(netbios.nname, "MINE");
}

TEST_F(CfgProtocolTask, TheServiceNameIsTakenAsAPortWhenItStartsWithADigit) {
    // One setting fills one of two fields: "50000" becomes the port and leaves the service name
    // empty, while "kvtc_test" becomes the service name and leaves the port empty.
    struct Case {
        const char* svcename;
        const char* service;
        const char* port;
    };
    const Case cases[] = {{"50000", "", "50000"}, {"kvtc_test", "kvtc_test", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.svcename);
        // Comes before each start so that the second pass begins without cached settings too; the
        // "untouched" check would otherwise find those of the first. SVCENAME is written before
        // the session reads it through 91 and 137.
        call(1);
        setManagerValue(instance_.layout(), "SVCENAME", c.svcename);
        startSession();
        cfgbTCPIP before;
        before.setServiceName("untouched");
        EXPECT_EQ(call(135, &before).rc, 0);  // nothing cached yet
        EXPECT_STREQ(before.serviceName, "untouched");
        ASSERT_EQ(call(91).rc, 0);
        ASSERT_EQ(call(137).rc, 0);
        cfgbTCPIP tcpip;
        ASSERT_EQ(call(135, &tcpip).rc, 0);
        EXPECT_STREQ(tcpip.serviceName, c.service);
        EXPECT_STREQ(tcpip.portNumber, c.port);
        // The host name depends on the machine, so the test asks just that there is one.
        EXPECT_STRNE(tcpip.hostName, "");
    }
    // System-only mode: an empty object, named after SVCENAME of the cache.
    call(1);
    startSession(65);
    ASSERT_EQ(call(92).rc, 0);
    // The instance's dbm.cfg still holds "kvtc_test" from the last case, so "kvtc_sys" in the
    // result can have come from the cache alone.
    cfgDBMCFG service = parameter("SVCENAME", "kvtc_sys");
    ASSERT_EQ(call(93, &service).rc, 0);
    ASSERT_EQ(call(137).rc, 0);
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0, 0, 0}));
    EXPECT_STREQ(session().localTcpip->serviceName, "kvtc_sys");
    EXPECT_STREQ(session().localTcpip->hostName, "");
}

TEST_F(CfgProtocolTask, TheServicesEntryCallsWorkOnTheCallersObject) {
    startSession();
    cfgbTCPIP tcpip;
    tcpip.setServiceName("kvtc_kvtt");
    tcpip.setPortNumber("50010");
    // The verification runs while the name and the port are still free. After the add, the same
    // pair again is "exists", whereas a new name on a port held by another entry is "conflict", as
    // with 40000 below.
    ASSERT_EQ(call(212, &tcpip).rc, 0);
    ASSERT_EQ(call(138, &tcpip).rc, 0);
    EXPECT_EQ(call(138, &tcpip).rc, CFG_RC_SERVICE_EXISTS);
    cfgbTCPIP lookup;
    lookup.setServiceName("kvtc_kvtt");
    ASSERT_EQ(call(140, &lookup).rc, 0);
    EXPECT_STREQ(lookup.portNumber, "50010");
    // Taken by another entry: the verification refuses, the add writes nothing.
    cfgbTCPIP clash;
    clash.setServiceName("kvtc_two");
    clash.setPortNumber("40000");
    EXPECT_EQ(call(138, &clash).rc, CFG_RC_SERVICE_CONFLICT);
    // Takes out the entry that 138 added, so the lookup by the same name fails and the file is
    // back to its first line. The comparison of the whole file further down needs this.
    ASSERT_EQ(call(139, &tcpip).rc, 0);
    EXPECT_EQ(call(140, &lookup).rc, CFG_RC_SERVICE_NOT_FOUND);
    // The defaults come in every mode; in system-only mode the one-call
    // family does nothing.
    ASSERT_EQ(call(65).rc, 0);
    cfgbTCPIP defaults;
    // The default service name contains the instance's name in lower case: KVTT gives "kvtc_kvtt".
    ASSERT_EQ(call(181, &defaults).rc, 0);
    EXPECT_STREQ(defaults.serviceName, "kvtc_kvtt");
    EXPECT_STREQ(defaults.portNumber, "50000");
    // The answers of 0 are no proof of work done: "kvtc_kvtt" is not in the file, yet 140 answers
    // 0 as well. The unchanged file shows that 138 wrote nothing.
    EXPECT_EQ(call(138, &defaults).rc, 0);
    EXPECT_EQ(call(140, &lookup).rc, 0);
    EXPECT_EQ(scratch_.read("services"), "other 40000/tcp\n");
    char request[4] = {};
    EXPECT_EQ(call(215, request).rc, 0);
    EXPECT_TRUE(RecordingClient::instance().calls().empty());
}

TEST_F(CfgProtocolTask, TheNameTableHoldsTheOtherInstancesNamesAndTheSessionComesBack) {
    ASSERT_NO_FATAL_FAILURE(addInstances());
    // The session's own name is set too, so that the table could show it; row 0 must nevertheless
    // be KVTB's.
    setManagerValue(instance_.layout(), "NNAME", "HOSTT");
    startSession();
    ASSERT_EQ(call(91).rc, 0);
    // Kept to compare addresses later: the walk has to put back this very list, not an equal one
    // read again.
    cfgList<cfgDBMCFG>* ownList = session().dbmConfigList;
    // One cached instance: no table.
    size_t size = 0;
    // A pointer that is not null at the start shows that the call itself writes the null.
    caProIf_dbm_cfg_t* table = reinterpret_cast<caProIf_dbm_cfg_t*>(1);
    sqlca ca{};
    cfgInst* only = (session().instanceList = cfgList<cfgInst>::create())->append();
    only->setName("KVTT");
    ASSERT_EQ(cfga::netbiosNameTable(session(), &size, &table, ca), 0);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(size, 0u);

    ASSERT_EQ(call(78).rc, 0);
    ASSERT_EQ(session().instanceList->count, 3);
    ASSERT_EQ(cfga::netbiosNameTable(session(), &size, &table, ca), 0);
    ASSERT_NE(table, nullptr);
    // The size counts all cached instances, the session's own included, so three rows are
    // allocated. Just KVTB yields a name: row 0 is HOSTB with no next row, and row 1 stays empty.
    EXPECT_EQ(size, 3 * sizeof(caProIf_dbm_cfg_t));
    EXPECT_STREQ(table[0].nname, "HOSTB");
    EXPECT_EQ(table[0].next, nullptr);
    EXPECT_EQ(table[1].nname[0], '\0');
    // The table belongs to the caller and goes back through the engine's memory call.
    sqlofmblkEx(table);
    // The session is back on its instance, with its own list.
    EXPECT_EQ(currentInstance(), "KVTT");
    EXPECT_STREQ(session().instanceName, "KVTT");
    EXPECT_EQ(session().dbmConfigList, ownList);

    cfgbNETBIOS taken;
    // Lower case on purpose: "hostb" is refused because of KVTB's "HOSTB", so names are compared
    // without regard to case.
    taken.setNname("hostb");
    EXPECT_EQ(call(213, &taken).rc, CFG_RC_NNAME_NOT_VALID);
    cfgbNETBIOS free;
    free.setNname("FREE1");
    EXPECT_EQ(call(213, &free).rc, 0);
    cfgbNETBIOS generated;
    // The generated name is not fixed by the test; it must just be neither empty nor one that
    // another instance holds.
    ASSERT_EQ(call(165, &generated).rc, 0);
    EXPECT_STRNE(generated.nname, "HOSTB");
    EXPECT_STRNE(generated.nname, "");
    EXPECT_EQ(currentInstance(), "KVTT");
}

TEST_F(CfgProtocolTask, AFailedSwitchBackIsTheTablesAnswer) {
    ASSERT_NO_FATAL_FAILURE(addInstances());
    startSession();
    ASSERT_EQ(call(78).rc, 0);
    // The session's own instance is gone while the walk runs: the switch to
    // KVTB works, the one back does not.
    const std::string folder = instance_.layout().folder();
    // Renamed after call 78, so the cached list still names all three instances and the walk
    // starts as usual.
    std::filesystem::rename(folder, folder + ".away");
    size_t size = 0;
    caProIf_dbm_cfg_t* table = nullptr;
    sqlca ca{};
    const int rc = cfga::netbiosNameTable(session(), &size, &table, ca);
    // Put back before the checks, because the switch at the end of the test needs the folder
    // again.
    std::filesystem::rename(folder + ".away", folder);
    EXPECT_LT(rc, 0);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(ca.sqlcode, rc);
    EXPECT_STREQ(session().instanceName, "KVTT");
    // The session's name is still KVTT, but the failed return may have left the engine on another
    // instance. The explicit switch brings the engine back in line.
    cfgSysInst back;
    back.setInstanceName("KVTT");
    ASSERT_EQ(back.switchToInstance(&ca), 0);
}

TEST_F(CfgProtocolTask, RemotelyTheWalkKeepsTheCredentialsAndGivesBackTheSystem) {
    startSession(76);
    cfgSwitchRequest to{};
    std::strcpy(to.remoteUser, "admin");
    std::strcpy(to.remotePassword, "pw-remote");
    std::strcpy(to.remoteAddress, "server.example");
    to.target.setSystemName("SERVER");
    to.target.setInstanceName("SRVA");
    ASSERT_EQ(call(79, &to).rc, 0);
    RecordingClient& client = RecordingClient::instance();
    // Scripted answers are used up in order, one for each forwarded call: the instance list,
    // SRVB's parameters, SRVC's empty answer and the verification. A walk that asked in another
    // order would get the wrong data.
    client.script({.fill = [](void* data) {
        auto* list = cfgList<cfgInst>::create();
        // SRVA is the session's own instance, so the walk passes over it and asks two servers, not
        // three.
        for (const char* name : {"SRVA", "SRVB", "SRVC"}) list->append()->setName(name);
        *static_cast<cfgList<cfgInst>**>(data) = list;
    }});
    ASSERT_EQ(call(78).rc, 0);
    client.script({.fill = [](void* data) {
        auto* list = cfgList<cfgDBMCFG>::create();
        *list->append() = parameter("NNAME", "NAMEB");
        *static_cast<cfgList<cfgDBMCFG>**>(data) = list;
    }});
    client.script({});  // SRVC: no NNAME
    client.script({});  // the verification itself
    cfgbNETBIOS netbios;
    netbios.setNname("NAMEX");
    ASSERT_EQ(call(213, &netbios).rc, 0);
    const auto& calls = client.calls();
    ASSERT_EQ(calls.size(), 4u);
    // Entry 0 is the read of the instance list; the switch (79) forwarded nothing. Entries 1 and 2
    // are the walk and 3 the verification, and each must carry the same user and address while the
    // instance changes.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_STREQ(calls[i].attach.user, "admin") << i;
        EXPECT_STREQ(calls[i].attach.address, "server.example") << i;
    }
    EXPECT_STREQ(calls[1].attach.instance, "SRVB");
    EXPECT_STREQ(calls[2].attach.instance, "SRVC");
    EXPECT_EQ(calls[3].task, 213);
    EXPECT_STREQ(calls[3].attach.instance, "SRVA");
    EXPECT_STREQ(session().currentSystemName, "SERVER");
    EXPECT_STREQ(session().remotePassword, "pw-remote");
    // System-only mode: the walk runs, nothing is verified, the answer is 0.
    ASSERT_EQ(call(65).rc, 0);
    EXPECT_EQ(call(213, &netbios).rc, 0);
}

TEST_F(CfgProtocolTask, AnAppcCopyOwnsItsListsAfterTheSessionReadsAgain) {
    startSession(76);
    RecordingClient& client = RecordingClient::instance();
    // Builds a server's answer with new lists at each run, which then belong to the object filled
    // in. The inner function captures the two pointers by value, so it can outlive this call; the
    // string literals last for the whole program.
    auto serverAppc = [](const char* link, const char* mode) {
        return [link, mode](void* data) {
            auto* appc = static_cast<cfgbAPPC*>(data);
            appc->setLocalLUName("LU1");
            appc->linkList = texts({link});
            appc->modeList = texts({mode, "MODE2"});
        };
    };
    client.script({.fill = serverAppc("LINK1", "MODE1")});
    ASSERT_EQ(call(164).rc, 0);
    cfgbAPPC copy;
    ASSERT_EQ(call(163, &copy).rc, 0);
    EXPECT_STREQ(copy.localLUName, "LU1");
    // Different addresses show that 163 copies the lists. With shared ones, the next read would
    // leave the copy pointing at freed elements.
    EXPECT_NE(copy.modeList, session().localAppc->modeList);
    EXPECT_NE(copy.linkList, session().localAppc->linkList);
    cfgList<cfgString>* modes = nullptr;
    ASSERT_EQ(call(201, &modes).rc, 0);
    cfgListHeader* header = nullptr;
    ASSERT_EQ(call(202, &header).rc, 0);
    ASSERT_NE(header, nullptr);
    // Unlike 201, call 202 gives a header of its own over the session's elements: the head is the
    // same pointer. It is therefore given back through 180 before the next read frees those
    // elements.
    EXPECT_EQ(header->head, session().localAppc->linkList->head);
    EXPECT_EQ(header->count, 1);
    EXPECT_EQ(call(180, header).rc, 0);

    // A new read frees the session's object and its lists; the copies stay.
    client.script({.fill = serverAppc("LINK2", "MODE3")});
    ASSERT_EQ(call(164).rc, 0);
    EXPECT_EQ(textsOf(copy.linkList), (std::vector<std::string>{"LINK1"}));
    EXPECT_EQ(textsOf(copy.modeList), (std::vector<std::string>{"MODE1", "MODE2"}));
    EXPECT_EQ(textsOf(modes), (std::vector<std::string>{"MODE1", "MODE2"}));
    // The three lists are the test's own and are released one by one through 171.
    for (cfgList<cfgString>* list : {copy.linkList, copy.modeList, modes}) EXPECT_EQ(call(171, list).rc, 0);
    // Without cached settings the variable receives null.
    client.script({.rc = -1, .sqlcode = -1});
    ASSERT_EQ(call(164).rc, 0);
    EXPECT_EQ(flags()[4], 0);
    ASSERT_EQ(call(201, &modes).rc, 0);
    EXPECT_EQ(modes, nullptr);
}

TEST_F(CfgProtocolTask, TheSavesWriteTheSettingsAndKeepTheCachesInStep) {
    startSession();
    // Loads the parameter cache first, so that the save has a list to keep in step with the file.
    ASSERT_EQ(call(91).rc, 0);
    cfgbNETBIOS netbios;
    netbios.setNname("WKSTN1");
    ASSERT_EQ(call(166, &netbios).rc, 0);
    cfgList<cfgDBMCFG>* file = nullptr;
    sqlca ca{};
    ASSERT_EQ(cfgReadDbmDirectory(CFG_READ_VALUES, &file, &ca), 0);
    OwnedList<cfgDBMCFG> held(file);
    EXPECT_STREQ(file->find([](const cfgDBMCFG& p) { return std::strcmp(p.name.text(), "NNAME") == 0; })->value.text(),
                 "WKSTN1");
    // Asked in lower case: the lookup finds NNAME in any case.
    EXPECT_STREQ(cfga::dbmValue(session(), "nname"), "WKSTN1");
    // A cache without NNAME gets one.
    cfgList<cfgDBMCFG>* cache = session().dbmConfigList;
    // find leaves the list positioned on its match, and that is the element removeCurrent takes
    // out. The removal touches the cache alone, so the next save meets a file with NNAME and a
    // cache without it.
    if (cache->find([](const cfgDBMCFG& p) { return std::strcmp(p.name.text(), "NNAME") == 0; })) cache->removeCurrent();
    netbios.setNname("WKSTN2");
    ASSERT_EQ(call(166, &netbios).rc, 0);
    EXPECT_STREQ(cfga::dbmValue(session(), "NNAME"), "WKSTN2");

    // The local APPC values: saved, and the cached settings follow them.
    ASSERT_EQ(call(164).rc, 0);
    cfgbAPPC local;
    local.setLocalLUName("LOCLU");
    local.setLocalCPName("LOCCP");
    ASSERT_EQ(call(39, &local).rc, 0);
    EXPECT_STREQ(session().localAppc->localLUName, "LOCLU");
    // A save of the connection values takes this machine's local values from
    // the cache; there is no APPC stack to hold the connection values.
    cfgbAPPC connection;
    connection.setLocalLUName("OTHER");
    // The caller's object is changed although the call fails: "OTHER" is replaced by the cached
    // "LOCLU" before the answer is given. A caller cannot count on its local values surviving an
    // error.
    EXPECT_EQ(call(38, &connection).rc, CFG_RC_NOT_AVAILABLE);
    EXPECT_STREQ(connection.localLUName, "LOCLU");
    EXPECT_STREQ(connection.localCPName, "LOCCP");

    // System-only mode: the cached NetBIOS object takes the caller's values.
    ASSERT_EQ(call(65).rc, 0);
    // In this mode the read does leave a NetBIOS object, on a platform where the ordinary read
    // leaves none. The save below needs that object to write into.
    ASSERT_EQ(call(158).rc, 0);
    cfgbNETBIOS system;
    system.setAdapter(3);
    system.setNname("SYSNAME");
    ASSERT_EQ(call(166, &system).rc, 0);
    EXPECT_EQ(session().localNetbios->adapter, 3);
    EXPECT_STREQ(session().localNetbios->nname, "SYSNAME");
}

}  // namespace
