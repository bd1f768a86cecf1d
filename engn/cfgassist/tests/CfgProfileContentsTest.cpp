// The profile read (code 4) and its contents (codes 107 and 147): an
// exported profile read back, profiles of another origin with their
// instance sections, a failed read, the remote path, and values longer
// than the buffers they are read into.
#include <string>
#include <vector>

#include "CfgProfileTesting.h"
#include "ScratchFolder.h"
#include "fuzzcorpus.h"
#include "profilereadcheck.h"
#include "targetpaths.h"

namespace {

using cfgatest::call;
using cfgatest::lastStatusIs;
using cfgatest::OwnedList;
using cfgatest::RecordingClient;
using cfgatest::session;

class CfgProfileContents : public cfgatest::CfgaTest {
protected:
    void SetUp() override {
        cfgatest::CfgaTest::SetUp();
        startSession();
        path_ = scratch_.file("read.spf");
    }
    int read(const std::string& path) {
        cfgProfile profile;
        profile.setName(path.c_str());
        return call(4, &profile).rc;
    }
    // Code 107's lists, owned by the test.
    void contents() {
        cfgProfileContents c{};
        ASSERT_EQ(call(107, &c).rc, 0);
        type_ = c.profileType;
        entries_.reset(c.dbEntries);
        nodes_.reset(c.instanceNodes);
    }
    const cfgAlias* entry(const char* alias) {
        if (!entries_.list) return nullptr;
        return entries_.list->find([&](const cfgAlias& a) { return std::string(a.alias.text()) == alias; });
    }
    const cfgNode* node(const char* name) {
        if (!nodes_.list) return nullptr;
        return nodes_.list->find([&](const cfgNode& n) { return std::string(n.name) == name; });
    }

    zqtest::ScratchFolder scratch_{"cfgprofileread"};
    std::string path_;
    int32_t type_ = 0;
    OwnedList<cfgAlias> entries_;
    OwnedList<cfgNode> nodes_;
};

TEST_F(CfgProfileContents, BeforeAnyReadNothingIsHandedOut) {
    cfgProfileContents c{};
    c.profileType = 77;
    c.sectionFlags[3] = 9;
    c.dbEntries = reinterpret_cast<cfgList<cfgAlias>*>(&c);
    EXPECT_EQ(call(147, &c).rc, 0);
    EXPECT_EQ(c.dbEntries, nullptr);
    EXPECT_EQ(c.instanceNodes, nullptr);
    EXPECT_EQ(c.profileType, 77);
    EXPECT_EQ(c.sectionFlags[3], 9);
}

TEST_F(CfgProfileContents, AnExportedProfileReadsBack) {
    cfgSetText(session().currentSystemName, sizeof session().currentSystemName, "TESTSYS");
    cfgatest::fillCaches(session());
    cfgExportRequest r{};
    r.profileName = path_.data();
    r.exportKind = 4;
    ASSERT_EQ(call(47, &r).rc, 0);
    ASSERT_EQ(read(path_), 0);
    contents();
    EXPECT_EQ(type_, 1);
    ASSERT_NE(entries_.list, nullptr);
    EXPECT_EQ(entries_.list->count, 3);  // the LDAP entry is not exported

    const cfgAlias* sales = entry("SALES");
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(sales->location, '1');
    EXPECT_STREQ(sales->dbName.text(), "SALESDB");
    EXPECT_STREQ(sales->nodeName.text(), "NODE1");
    EXPECT_STREQ(sales->nodeSection.text(), "NODE>NODE1");
    EXPECT_STREQ(sales->systemName.text(), "SYS1");
    EXPECT_STREQ(sales->instance.text(), "KVTT");
    EXPECT_STREQ(sales->instSection.text(), "");  // the instance section is "INST>KVTT"
    EXPECT_STREQ(sales->dbSection.text(), "DB>NODE1:SALES");
    EXPECT_EQ(sales->hasDataSource, 1);
    EXPECT_STREQ(sales->dataSource.text(), "SALESDSN");
    EXPECT_EQ(sales->dataSourceType, 2);
    EXPECT_STREQ(sales->odbcSection.text(), "CLI_ODBC>SALES");

    const cfgAlias* local = entry("LOCALDB");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->location, '0');
    EXPECT_STREQ(local->systemName.text(), "TESTSYS");
    EXPECT_STREQ(local->instance.text(), "KVTT");
    EXPECT_STREQ(local->nodeName.text(), "");
    EXPECT_STREQ(local->comment.text(), "on this machine");
    EXPECT_EQ(local->dataSourceType, 1);

    const cfgAlias* host = entry("HOSTDB");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->location, 'D');
    EXPECT_STREQ(host->targetDb.text(), "MVS.TARGET");
    EXPECT_EQ(host->hasDataSource, 0);

    // The instance section names TCP/IP without a host: no protocol.
    ASSERT_NE(nodes_.list, nullptr);
    ASSERT_EQ(nodes_.list->count, 1);
    const cfgNode* inst = node("KVTT");
    ASSERT_NE(inst, nullptr);
    EXPECT_STREQ(inst->remInstName, "KVTT");
    EXPECT_STREQ(inst->wkstnName, "TESTSYS");
    EXPECT_EQ(inst->platform, 18);
    EXPECT_EQ(inst->protocol, CFG_PROTOCOL_NONE);
}

TEST_F(CfgProfileContents, InstanceSectionsOfAnotherOrigin) {
    const std::string longComm = std::string(120, 'X') + "TCPIP";
    cfgatest::writeProfile(path_, {"[FILE_DESCRIPTION]", "KVTSYSTEM=FAR", "Platform=5x",
                                   "[INST>I1]", "KVTCOMM=tcpip", "IpAddress=10.0.0.1", "ServiceName=kvtc", "Security=1",
                                   "Nodetype=S",
                                   "[INST>I2]", "Hostname=unused",
                                   "[INST>I3]", "KVTCOMM=NETBIOS,TCPIP", "Nname=NB3",
                                   "[INST>I4]", "KVTCOMM=NETBIOS,TCPIP",
                                   "[INST>I5]", "KVTCOMM=NPIPE", "Computer_Name=C5", "Instance_Name=P5",
                                   "[INST>I6]", "KVTCOMM=" + longComm, "Hostname=h6", "Portnumber=1",
                                   "[DB>I1:REMDB]", "Dir_entry_type=REMOTE", "DBName=REMOTE1",
                                   "[CLI_ODBC>REMDB]", "DataSourceName=REMDSN", "DataSourceType=system",
                                   "[DB>I1:ODDDB]", "Dir_entry_type=REMOTE",
                                   "[CLI_ODBC>ODDDB]", "DataSourceName=ODD", "DataSourceType=Other"});
    ASSERT_EQ(read(path_), 0);
    contents();
    EXPECT_EQ(type_, 2);
    struct NodeCase {
        const char* name;
        uint8_t protocol;
        char nodeType;
    };
    for (const NodeCase& c : {NodeCase{"I1", CFG_PROTOCOL_TCPIP, 'S'}, NodeCase{"I2", CFG_PROTOCOL_NONE, 0},
                              NodeCase{"I3", CFG_PROTOCOL_NETBIOS, 0}, NodeCase{"I4", CFG_PROTOCOL_NONE, 0},
                              NodeCase{"I5", CFG_PROTOCOL_NPIPE, 0}, NodeCase{"I6", CFG_PROTOCOL_NONE, 0}}) {
        SCOPED_TRACE(c.name);
        const cfgNode* n = node(c.name);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->protocol, c.protocol);
        EXPECT_EQ(n->nodeType, c.nodeType);
        EXPECT_STREQ(n->wkstnName, "FAR");
        EXPECT_EQ(n->platform, 5);
    }
    const cfgNode* i1 = node("I1");
    ASSERT_NE(i1->tcpip, nullptr);
    EXPECT_STREQ(i1->tcpip->hostName, "10.0.0.1");
    EXPECT_STREQ(i1->tcpip->serviceName, "kvtc");
    EXPECT_EQ(i1->tcpip->security, 1);
    ASSERT_NE(node("I3")->netbios, nullptr);
    EXPECT_EQ(node("I3")->netbios->adapter, 1);
    EXPECT_STREQ(node("I5")->npipe->computerName, "C5");

    const cfgAlias* remote = entry("REMDB");
    ASSERT_NE(remote, nullptr);
    EXPECT_STREQ(remote->instance.text(), "");  // no NODE sections: the node way is not taken
    EXPECT_STREQ(remote->nodeName.text(), "");  // type 2 names its node only in "NodeName"
    EXPECT_STREQ(remote->instSection.text(), "INST>I1");
    EXPECT_EQ(remote->dataSourceType, 2);
    EXPECT_EQ(entry("ODDDB")->dataSourceType, 1);
}

TEST_F(CfgProfileContents, AFailedReadReplacesTheProfile) {
    cfgatest::writeProfile(path_, {"[DB>N:ONE]", "Dir_entry_type=REMOTE"});
    ASSERT_EQ(read(path_), 0);
    ASSERT_NE(session().profile, nullptr);
    EXPECT_NE(read(scratch_.file("missing.spf")), 0);
    ASSERT_NE(session().profile, nullptr);
    contents();
    EXPECT_EQ(entries_.list, nullptr);
    // A name the class library refuses leaves no profile.
    EXPECT_EQ(read(""), CFGICA_RC_INTERNAL);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_INTERNAL, "cfgrprof", {"1008"}));
    EXPECT_EQ(session().profile, nullptr);
}

TEST_F(CfgProfileContents, RemoteReadNamesTheServersCopy) {
    cfgatest::writeProfile(path_, {"[DB>N:ONE]", "Dir_entry_type=REMOTE"});
    call(76);
    struct RemoteCase {
        const char* instancePath;
        const char* remoteName;
    };
    for (const RemoteCase& c : {RemoteCase{"C:\\x", "C:\\x\\tmp\\import.spf"},
                                RemoteCase{"/home/x", "/home/x/tmp/import.spf"}, RemoteCase{"plain", "plain"}}) {
        SCOPED_TRACE(c.instancePath);
        RecordingClient::instance().reset();
        const std::string path = c.instancePath;
        RecordingClient::instance().script({.fill = [path](void* data) {
            cfgSetText(static_cast<cfgSysInst*>(data)->instancePath, sizeof cfgSysInst::instancePath, path.c_str());
        }});
        cfgProfile profile;
        profile.setName(path_.c_str());
        EXPECT_EQ(call(4, &profile).rc, 0);
        EXPECT_STREQ(profile.remoteName.text(), c.remoteName);
        const auto& calls = RecordingClient::instance().calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].task, 32);
        EXPECT_EQ(calls[1].task, 4);
        EXPECT_NE(session().profile, nullptr);  // read here too
    }
}

TEST_F(CfgProfileContents, LongNamesAndValuesAreCut) {
    // Parts and values are read into buffers of their own: a long alias
    // whole, a system name within its field, a "KVTCOMM" within 100 bytes
    // (the I6 case above).
    const std::string alias(150, 'A');
    const std::string wide = std::string(60, 'n') + "\xC3\xA9";  // "é" across the cut below
    cfgatest::writeProfile(path_, {"[FILE_DESCRIPTION]", "KVTSYSTEM=" + std::string(98, 's') + "\xC3\xA9tail",
                                   "[DB>" + wide + ":" + alias + "]", "Dir_entry_type=REMOTE",
                                   "[INST>I1]", "KVTCOMM=TCPIP", "Hostname=" + std::string(250, 'h'), "Portnumber=1"});
    ASSERT_EQ(read(path_), 0);
    contents();
    ASSERT_NE(entries_.list, nullptr);
    const cfgAlias& e = *entries_.list->first();
    EXPECT_EQ(std::string(e.alias.text()), alias);
    EXPECT_EQ(std::string(e.dbSection.text()), "DB>" + wide + ":" + alias);
    const cfgNode* i1 = node("I1");
    ASSERT_NE(i1, nullptr);
    EXPECT_EQ(std::string(i1->wkstnName), std::string(21, 's'));
    EXPECT_EQ(std::string(i1->tcpip->hostName), std::string(250, 'h'));
}

// The corpus of fuzz_profile_read, in system-only mode as the fuzzer reads it.
TEST_F(CfgProfileContents, CorpusInputsKeepTheReadersProperties) {
    call(65);
    int accepted = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/profileread")) {
        const ProfileReadCheck result = checkProfileReadInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        accepted += result.accepted ? 1 : 0;
    }
    EXPECT_GT(accepted, 4);
}

}  // namespace
