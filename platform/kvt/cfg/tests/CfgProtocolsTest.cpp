// The protocol settings: TCP/IP over a test services file and SVCENAME,
// NetBIOS names against the name table, and the named-pipe, IPX/SPX and
// APPC values kept with the instance.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "CfgTesting.h"
#include "cfgcodes.h"
#include "cfgprotocols.h"
#include "servicesfile.h"
#include "sqle.h"

namespace {

using kvtcfgtest::answerOf;
using kvtcfgtest::ListHolder;

class CfgProtocols : public testing::Test {
protected:
    // ZQS_SERVICES points the service lookups at a file in the scratch folder, so the tests do not
    // depend on the machine's own services. The variable belongs to the whole process, so TearDown
    // removes it before the next test.
    void SetUp() override {
        setenv("ZQS_SERVICES", services().c_str(), 1);
        // The two entries differ in form: one has a tab and no alias, the other a space and an
        // alias. Tests below rely on both and on their ports.
        std::ofstream(services()) << "# the test's services\nkvtc_a\t50101/tcp\nkvtc_b 50102/tcp alias_b\n";
    }
    void TearDown() override { unsetenv("ZQS_SERVICES"); }
    std::string services() const { return scratch_.file("services"); }
    static cfgbTCPIP tcpip(const char* service, const char* port) {
        cfgbTCPIP settings;
        settings.setServiceName(service);
        settings.setPortNumber(port);
        return settings;
    }
    // ASSERT_EQ needs a function that returns void. A failed write ends only this helper, and the
    // calling test goes on with the parameter not set.
    static void setManagerParameter(const char* name, const char* value) {
        cfgDBMCFG parm;
        parm.setName(name);
        parm.setValue(value);
        sqlca ca{};
        ASSERT_EQ(cfgWriteDbmParm(&parm, &ca), 0) << name;
    }
    // Reads a parameter back from the instance. "(none)" tells a missing parameter, or no list at
    // all, from one whose value is empty.
    static std::string managerParameter(const char* name) {
        cfgList<cfgDBMCFG>* list = nullptr;
        sqlca ca{};
        EXPECT_EQ(cfgReadDbmDirectory(CFG_READ_VALUES, &list, &ca), 0);
        ListHolder<cfgDBMCFG> held(list);
        const cfgDBMCFG* found = list ? list->find([&](const cfgDBMCFG& p) { return std::strcmp(p.name.text(), name) == 0; }) : nullptr;
        // The returned string is built before the holder goes out of scope, so it does not point
        // into the list.
        return found ? found->value.text() : "(none)";
    }

    kvtcfgtest::CfgInstance instance_;
    zqtest::ScratchFolder scratch_{"cfgprotocols"};
};

TEST_F(CfgProtocols, AServicesEntryIsAddedOnceAndDeletedOnce) {
    cfgbTCPIP settings = tcpip("kvtc_new", "50200");
    // The steps run on one services file, and each depends on what the ones before left, so their
    // order matters. Verify answers 0 both before the entry exists and after it was added with the
    // same port, whereas a second add or a second delete is an error.
    const struct {
        int (cfgbTCPIP::*call)(const char*, const char*);
        int expected;
    } steps[] = {
        {&cfgbTCPIP::verifyServicesEntry, 0},
        {&cfgbTCPIP::addServicesEntry, 0},
        {&cfgbTCPIP::verifyServicesEntry, 0},  // there as described
        {&cfgbTCPIP::addServicesEntry, CFG_RC_SERVICE_EXISTS},
        {&cfgbTCPIP::deleteServicesEntry, 0},
        {&cfgbTCPIP::deleteServicesEntry, CFG_RC_SERVICE_NOT_FOUND},
    };
    int step = 0;
    for (const auto& s : steps) EXPECT_EQ((settings.*s.call)(nullptr, nullptr), s.expected) << "step " << step++;
    unsigned port = 0;
    // The entry is gone, and the deletion has not disturbed the other lines: the first still
    // answers to its name and the second to its alias.
    EXPECT_FALSE(win::lookupService("kvtc_new", port));
    EXPECT_TRUE(win::lookupService("kvtc_a", port));  // the other lines stay
    EXPECT_TRUE(win::lookupService("alias_b", port));
}

TEST_F(CfgProtocols, AnEntryThatClashesWithAnotherIsNotVerified) {
    // An entry conflicts in two ways: its name is listed with another port, or its port is listed
    // under another name. 50102 belongs to kvtc_b, so kvtc_z may not have it, while 50999 is free
    // and passes. An empty service name is an error whatever the port.
    const struct {
        const char* service;
        const char* port;
        int expected;
    } cases[] = {
        {"kvtc_a", "50101", 0},                        // the entry as it is
        {"kvtc_a", "", 0},                             // no port to compare
        {"kvtc_a", "50999", CFG_RC_SERVICE_CONFLICT},  // the name holds another port
        {"kvtc_z", "50102", CFG_RC_SERVICE_CONFLICT},  // the port is another name's
        {"kvtc_z", "50999", 0},
        {"", "50999", CFG_RC_SERVICE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        cfgbTCPIP settings = tcpip(c.service, c.port);
        EXPECT_EQ(settings.verifyServicesEntry(nullptr, nullptr), c.expected) << c.service << " " << c.port;
    }
    // Adding applies the same rule as verifying, so a caller that skips the check still gets the
    // conflict code.
    cfgbTCPIP clash = tcpip("kvtc_z", "50102");
    EXPECT_EQ(clash.addServicesEntry(nullptr, nullptr), CFG_RC_SERVICE_CONFLICT);
}

// A name is looked up in the services file by entry name or alias, while a text of digits is
// itself the port: "50333" is in no entry and still succeeds.
TEST_F(CfgProtocols, ThePortNumberIsLookedUpByNameAndTakenAsANumber) {
    const struct {
        const char* service;
        int expected;
        const char* port;
    } cases[] = {
        {"kvtc_a", 0, "50101"},
        {"alias_b", 0, "50102"},
        {"50333", 0, "50333"},
        {"kvtc_none", CFG_RC_SERVICE_NOT_FOUND, "keep"},
        {"", CFG_RC_SERVICE_NOT_FOUND, "keep"},
    };
    for (const auto& c : cases) {
        // "keep" fills the port beforehand, so the failing cases can show that a failed lookup
        // does not overwrite it.
        cfgbTCPIP settings = tcpip(c.service, "keep");
        EXPECT_EQ(settings.getPortNumber(nullptr, nullptr), c.expected) << c.service;
        EXPECT_STREQ(settings.portNumber, c.port) << c.service;
    }
}

TEST_F(CfgProtocols, TheInstancesServiceNameOrPortComesFromSvcename) {
    cfgbTCPIP settings;
    // SVCENAME holds a service name or a port number. A name is also resolved through the services
    // file, here to 50102.
    setManagerParameter("SVCENAME", "kvtc_b");
    ASSERT_EQ(settings.query(nullptr, nullptr), 0);
    EXPECT_STREQ(settings.serviceName, "kvtc_b");
    EXPECT_STREQ(settings.portNumber, "50102");
    EXPECT_NE(settings.hostName[0], '\0');
    // With a number there is no service name. The same object is queried again, so the "kvtc_b"
    // left from the first query must be cleared.
    setManagerParameter("SVCENAME", "50777");
    ASSERT_EQ(settings.query(nullptr, nullptr), 0);
    EXPECT_STREQ(settings.serviceName, "");
    EXPECT_STREQ(settings.portNumber, "50777");
    // The defaults do not follow the instance's setting: SVCENAME is still 50777 here, and
    // kvtc_kvtt is not in the test's services file.
    cfgbTCPIP defaults;
    ASSERT_EQ(defaults.cfgGetDefaultTcpip(nullptr, nullptr), 0);
    EXPECT_STREQ(defaults.serviceName, "kvtc_kvtt");
    EXPECT_STREQ(defaults.portNumber, "50000");
}

TEST_F(CfgProtocols, TheIpAddressIsTheHostsFirstIpv4Address) {
    cfgbTCPIP settings;
    settings.setHostName("localhost");
    ASSERT_EQ(settings.getIpAddress(nullptr, nullptr), 0);
    EXPECT_STREQ(settings.ipAddress, "127.0.0.1");
    // The top-level name "invalid" is reserved and never resolves, so this case fails on any
    // network. The address set before the call must survive the failure.
    settings.setHostName("no-such-host.invalid");
    settings.setIpAddress("kept");
    EXPECT_EQ(settings.getIpAddress(nullptr, nullptr), CFG_RC_HOST_NOT_FOUND);
    EXPECT_STREQ(settings.ipAddress, "kept");
}

TEST_F(CfgProtocols, NetbiosIsNotAvailableAndItsNamesAreUniqueAgainstTheTable) {
    cfgbNETBIOS netbios;
    netbios.setNname("MINE");
    // The failed call leaves the name that was set and the adapter's starting value 0xFFFF.
    EXPECT_EQ(netbios.getNetbValue(nullptr, nullptr), CFG_RC_NOT_AVAILABLE);
    EXPECT_STREQ(netbios.nname, "MINE");
    EXPECT_EQ(netbios.adapter, 0xFFFF);

    // With no table there is nothing to clash with, so this gives the plain name, of 8 characters
    // at most, that the clash below is built from.
    ASSERT_EQ(netbios.genNetbios(nullptr, nullptr, nullptr), 0);
    const std::string base = netbios.nname;
    ASSERT_FALSE(base.empty());
    EXPECT_LE(base.size(), 8u);
    // The table holds the name the host gives, in another case: a number takes the tail.
    caProIf_dbm_cfg_t table[2] = {};
    std::string lower = base;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::snprintf(table[0].nname, sizeof table[0].nname, "%s", lower.c_str());
    // The table is a linked list. The zeroed next of the second element ends it.
    table[0].next = &table[1];
    std::snprintf(table[1].nname, sizeof table[1].nname, "OTHER");
    ASSERT_EQ(netbios.genNetbios(nullptr, nullptr, table), 0);
    // The lower-case entry counts as a clash, so names are compared without regard to case, and
    // the name generated instead passes verification against the same table.
    EXPECT_NE(std::string(netbios.nname), base);
    EXPECT_EQ(netbios.verifyNetbios(nullptr, nullptr, table), 0);

    // "other" clashes with the table's "OTHER". The empty name and the one with a hyphen are
    // refused for their form, and eight characters are still accepted.
    const struct {
        const char* name;
        int expected;
    } cases[] = {{"NEW1", 0}, {"other", CFG_RC_NNAME_NOT_VALID}, {"", CFG_RC_NNAME_NOT_VALID},
                 {"A-B", CFG_RC_NNAME_NOT_VALID}, {"ABCDEFGH", 0}};
    for (const auto& c : cases) {
        netbios.setNname(c.name);
        EXPECT_EQ(netbios.verifyNetbios(nullptr, nullptr, table), c.expected) << c.name;
    }
    // The name is saved as the instance's NNAME, which an export carries.
    netbios.setNname("SAVED1");
    sqlca ca{};
    ASSERT_EQ(netbios.saveLocalNetbios(nullptr, nullptr, &ca), 0);
    EXPECT_EQ(managerParameter("NNAME"), "SAVED1");
}

TEST_F(CfgProtocols, AppcAndIpxValuesAreSavedWithTheInstanceAndReadBack) {
    cfgbAPPC appc;
    appc.setLocalLUName("LU01");
    appc.setLocalCPName("CP01");
    appc.setLocalXIDBLK("05D");
    appc.setDefaultLLU(1);
    ASSERT_EQ(appc.verifyAPPCValues(1), 0);
    ASSERT_EQ(appc.saveLocalAppc(nullptr, nullptr, nullptr), 0);
    // A second object is filled, so the values compared below come from what was saved and not
    // from the object that saved them.
    cfgbAPPC read;
    ASSERT_EQ(read.getAPPCValues(nullptr, nullptr), 0);
    EXPECT_STREQ(read.localLUName, "LU01");
    EXPECT_STREQ(read.localCPName, "CP01");
    EXPECT_STREQ(read.localXIDBLK, "05D");
    EXPECT_EQ(read.defaultLLU, 1);
    EXPECT_EQ(read.runQuietMode, 0);
    EXPECT_EQ(appc.saveAppcValues(nullptr, nullptr), CFG_RC_NOT_AVAILABLE);
    // Lengths are checked: a text that fills its field without an end.
    std::memset(appc.tpName, 'T', sizeof appc.tpName);
    // The argument decides which fields are checked: 1 passes over the unended tpName, 2 refuses
    // it. localLUName is checked with 1 as well, so it is spoiled only after these two calls.
    EXPECT_EQ(appc.verifyAPPCValues(1), 0);
    EXPECT_EQ(appc.verifyAPPCValues(2), SQLE_RC_PARAMETER_NOT_VALID);
    std::memset(appc.localLUName, 'L', sizeof appc.localLUName);
    EXPECT_EQ(appc.verifyAPPCValues(1), SQLE_RC_PARAMETER_NOT_VALID);

    cfgbIPXSPX ipx;
    ipx.setFileServer("FS1");
    ipx.setObjectName("OBJ1");
    sqlca ca{};
    ASSERT_EQ(ipx.save(&ca), 0);
    cfgbIPXSPX readIpx;
    ASSERT_EQ(readIpx.query(&ca), 0);
    EXPECT_STREQ(readIpx.fileServer, "FS1");
    EXPECT_STREQ(readIpx.objectName, "OBJ1");

    cfgbNPIPE pipe;
    // Nothing was saved for the pipe beforehand: the query itself supplies the instance name and a
    // computer name.
    ASSERT_EQ(pipe.query(&ca), 0);
    EXPECT_STREQ(pipe.instanceName, "KVTT");
    EXPECT_NE(pipe.computerName[0], '\0');
}

}  // namespace
