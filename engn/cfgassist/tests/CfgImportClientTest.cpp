// The client import of a profile (code 48) on the test instance: the walk
// over the sections in file order, the description's values, instances
// under generated node names with the type-2 remapping, replaced entries
// (and the old ones kept when a replacement fails), DCS names in use, the
// data sources and the settings sections, and the warning that counts the
// failed steps.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "CfgImportTesting.h"
#include "kvtfault.h"
#include "profileimport.h"

namespace {

using cfgatest::call;
using cfgatest::Lines;
using cfgatest::session;

// The tag warnedWith looks for in the reply's warning, next to the number of failed steps that the
// test expects.
constexpr const char* kTag = "cfgImpP";
// A description line that sets neither platform nor system. Tests use it where the description's
// values play no part in the result.
const char* kExported = "FILE_CONTENT=KVT TOV Exported Data Sources";

class CfgImportClient : public cfgatest::CfgImportTest {
protected:
    // Call 48 takes no argument and works on the profile the session has read, so readProfile has
    // to run first. The reply carries the warning with the count of failed steps.
    cfgatest::Reply import(const Lines& lines) {
        readProfile(lines);
        return call(48);
    }
    // The entries that later imports replace: the node NODE1, the database
    // SALES through it, and HOSTDB with its DCS entry.
    void catalogueKnownEntries() {
        // Expects a count of 0, so later counts come from the test's own import. A failing ASSERT
        // leaves just this helper: the calling test is marked failed but runs on.
        ASSERT_TRUE(warnedWith(import({"[FILE_DESCRIPTION]", kExported, "[NODE>NODE1]", "Protocol=TCPIP",
                                       "Hostname=db1.example", "Portnumber=50000", "[DB>NODE1:SALES]",
                                       "DBName=SALESDB", "Dir_entry_type=REMOTE", "[DB>NODE1:HOSTDB]", "DBName=HOSTDB",
                                       "Dir_entry_type=REMOTE", "TargetDatabase=MVS.TARGET"}),
                               0, kTag));
        ASSERT_STREQ(storedDatabase("HOSTDB").dbname, "HOSTDB");
    }
};

// The sync of a directory's file fails at its first rewrite after `rewrites`
// others (each rewrite syncs the file, then its folder).
void failRewriteAfter(unsigned rewrites) { kvtFaultFailSync(2 * rewrites + 1); }

// Runs the same instance section under different descriptions. The walk goes in file order, so the
// node made for the instance takes the platform and system known when its section is reached.
TEST_F(CfgImportClient, DescriptionValuesReachTheInstanceNodesBelowThem) {
    struct Case {
        const char* name;
        Lines profile;
        uint16_t platform;
        const char* system;
    };
    const Lines inst = {"[inst>KVTA]", "KVTCOMM=TCPIP", "Hostname=srv.example", "Portnumber=50000"};
    // Puts the description ahead of the instance section, which is what lets its values reach the
    // node.
    auto with = [&](Lines head) {
        head.insert(head.end(), inst.begin(), inst.end());
        return head;
    };
    // The platform is read from the leading digits and kept in 16 bits: "300abc" gives 300, 70000
    // gives 70000 - 65536 = 4464, and an empty value gives 0. A second description overwrites by
    // key, so Platform becomes 12 while SRV from the first stays.
    const Case cases[] = {
        {"300abc", with({"[FILE_DESCRIPTION]", "Platform=300abc", "KVTSYSTEM=SRV"}), 300, "SRV"},
        {"70000 keeps its low 16 bits", with({"[FILE_DESCRIPTION]", "Platform=70000"}), 4464, ""},
        {"empty", with({"[FILE_DESCRIPTION]", "Platform=", "KVTSYSTEM=SRV"}), 0, "SRV"},
        {"a second description changes only what it has",
         with({"[FILE_DESCRIPTION]", "Platform=18", "KVTSYSTEM=SRV", "[file_description]", "Platform=12"}), 12, "SRV"},
        {"a description after the instance", [&] {
             // The same lines in the opposite order: the node is made before the description is
             // met, so it keeps platform 0 and an empty system name.
             Lines l = inst;
             l.insert(l.end(), {"[FILE_DESCRIPTION]", "Platform=18", "KVTSYSTEM=SRV"});
             return l;
         }(),
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because nodes from earlier cases stay catalogued and the new
        // node's name is generated and cannot be looked up.
        const std::vector<cfgNode> before = storedNodes();
        EXPECT_TRUE(warnedWith(import(c.profile), 0, kTag));
        const std::vector<cfgNode> fresh = added(before, storedNodes());
        ASSERT_EQ(fresh.size(), 1u);
        const cfgNode& node = fresh[0];
        // A generated name is "NDE" and up to five hex digits, which fills at most the eight
        // characters checked next.
        EXPECT_EQ(std::string(node.name).rfind("NDE", 0), 0u) << node.name;
        EXPECT_LE(std::string(node.name).size(), 8u);
        EXPECT_EQ(node.platform, c.platform);
        EXPECT_STREQ(node.wkstnName, c.system);
        EXPECT_STREQ(node.remInstName, "KVTA");
        ASSERT_NE(node.tcpip, nullptr);
        EXPECT_STREQ(node.tcpip->hostName, "srv.example");
    }
}

TEST_F(CfgImportClient, KindsMatchInAnyCaseAndOthersArePassedOver) {
    const std::vector<cfgNode> before = storedNodes();
    // LC1 is a [node>] section, so it keeps its own name, unlike an [INST>] one. LOCAL_APPC,
    // DB_CONFIG and the unknown STRANGE>X add no entry and no failed step, hence the expected
    // count of 0.
    const auto reply = import({"[FILE_DESCRIPTION]", kExported, "[node>LC1]", "Protocol=TCPIP", "Hostname=lc.example",
                               "Portnumber=1", "[Db>LC1:LCDB]", "DBName=LCDB", "Dir_entry_type=REMOTE",
                               "[LOCAL_APPC]", "LU_Name=LU1", "[DB_CONFIG]", "LOGFILSIZ=100", "[STRANGE>X]", "A=1"});
    EXPECT_TRUE(warnedWith(reply, 0, kTag));
    const std::vector<cfgNode> fresh = added(before, storedNodes());
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_STREQ(fresh[0].name, "LC1");
    const cfgDB db = cfgatest::CfgImportTest::storedDatabase("LCDB");
    EXPECT_STREQ(db.nodename, "LC1");
    EXPECT_EQ(db.type, '1');
    // The start and end records and the profile's name.
    const std::string log = diagnosticLog();
    EXPECT_NE(log.find("**** IMPORT *****     START    *"), std::string::npos);
    EXPECT_NE(log.find("*     END      ***** IMPORT ****"), std::string::npos);
    EXPECT_NE(log.find("ProfileName"), std::string::npos);
}

// With nothing read, call 48 still succeeds and returns its warning with a count of 0. The missing
// ProfileName record shows that no profile was taken up.
TEST_F(CfgImportClient, WithoutAProfileOnlyTheReportRecordsAreWritten) {
    const std::vector<cfgNode> before = storedNodes();
    EXPECT_TRUE(warnedWith(call(48), 0, kTag));
    EXPECT_EQ(storedNodes().size(), before.size());
    const std::string log = diagnosticLog();
    EXPECT_NE(log.find("*     END      ***** IMPORT ****"), std::string::npos);
    EXPECT_EQ(log.find("ProfileName"), std::string::npos);
}

// Type 2: the databases of a profiled instance go through the node made
// for it; a remote one of the server's, on a machine without a server
// product, under its own alias and without its DCS entry.
TEST_F(CfgImportClient, TypeTwoDatabasesAreRemappedToTheInstanceNodes) {
    for (const bool server : {false, true}) {
        SCOPED_TRACE(server ? "with the server product" : "without the server product");
        // This session flag alone decides how the remote database below is catalogued; the profile
        // has the same form in both passes.
        session().serverInstalled = server ? 1 : 0;
        // The entries of the first pass stay in the directories, so the second needs names of its
        // own. Otherwise it would replace them and the growth of the DCS list could not be
        // compared.
        const std::string suffix = server ? "S" : "C";
        const std::string local = "LOC" + suffix, remote = "REM" + suffix, target = "TGT" + suffix;
        const std::vector<cfgNode> before = storedNodes();
        const std::vector<std::string> dcsBefore = storedDcs();
        const auto reply = import({"[FILE_DESCRIPTION]", "KVTSYSTEM=SRV", "[INST>KVTA]", "KVTCOMM=TCPIP",
                                   "Hostname=srv.example", "Portnumber=50000", "[DB>KVTA:" + local + "]",
                                   "DBName=" + local, "Dir_entry_type=INDIRECT", "Drive=/data",
                                   "[DB>KVTA:" + remote + "]", "DBName=" + remote, "Dir_entry_type=REMOTE",
                                   "NodeName=NODE1", "TargetDatabase=" + target});
        EXPECT_TRUE(warnedWith(reply, 0, kTag));
        const std::vector<cfgNode> fresh = added(before, storedNodes());
        ASSERT_EQ(fresh.size(), 1u);
        const std::string generated = fresh[0].name;
        const cfgDB l = storedDatabase(local.c_str());
        // A database local to the server is remote to this client: INDIRECT turns into type '1',
        // the node becomes the generated one, and the path stays empty although the profile gives
        // a Drive.
        EXPECT_EQ(l.type, '1');
        EXPECT_EQ(std::string(l.nodename), generated);
        EXPECT_STREQ(l.path, "");
        const cfgDB r = storedDatabase(remote.c_str());
        const std::vector<std::string> dcsAfter = storedDcs();
        // With the server product the entry keeps the profile's NodeName and its target adds one
        // DCS entry. Without it the entry goes through the generated node, and the DCS list must
        // be unchanged in content, not just in length.
        if (server) {
            EXPECT_STREQ(r.nodename, "NODE1");
            EXPECT_EQ(dcsAfter.size(), dcsBefore.size() + 1);
            EXPECT_STREQ(r.dbname, remote.c_str());
        } else {
            EXPECT_EQ(std::string(r.nodename), generated);
            EXPECT_STREQ(r.dbname, remote.c_str());
            EXPECT_EQ(dcsAfter, dcsBefore);
        }
    }
}

// HOSTDB already has a DCS entry with another target. The new database therefore gets a generated
// "DCS" name, which must appear both in its dbname and in the DCS directory, while the old entry
// stays.
TEST_F(CfgImportClient, ADcsNameInUseIsReplacedByAGeneratedOne) {
    catalogueKnownEntries();
    const auto reply = import({"[FILE_DESCRIPTION]", kExported, "[DB>NODE1:NEWHOST]", "DBName=HOSTDB",
                               "Dir_entry_type=REMOTE", "TargetDatabase=OTHER.TARGET"});
    EXPECT_TRUE(warnedWith(reply, 0, kTag));
    const cfgDB db = storedDatabase("NEWHOST");
    EXPECT_EQ(std::string(db.dbname).rfind("DCS", 0), 0u) << db.dbname;
    const std::vector<std::string> dcs = storedDcs();
    EXPECT_NE(std::find(dcs.begin(), dcs.end(), std::string(db.dbname)), dcs.end());
    EXPECT_NE(std::find(dcs.begin(), dcs.end(), "HOSTDB"), dcs.end());
}

TEST_F(CfgImportClient, ANamedEntryReplacesTheCachedOneUnlessItsAddFails) {
    catalogueKnownEntries();
    const Lines profile = {"[FILE_DESCRIPTION]", kExported, "[NODE>node1]", "Protocol=TCPIP", "Hostname=new.example",
                           "Portnumber=1"};
    // The add fails: the old node is catalogued again.
    failRewriteAfter(1);
    EXPECT_TRUE(warnedWith(import(profile), 1, kTag));
    kvtFaultReset();
    std::vector<cfgNode> nodes = storedNodes();
    const cfgNode* kept = named(nodes, "NODE1");
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept->tcpip->hostName, "db1.example");
    // The record spells the name as the profile does, node1, although the cached entry is NODE1.
    EXPECT_NE(diagnosticLog().find("cfgaNode (node node1): rc = "), std::string::npos);

    EXPECT_TRUE(warnedWith(import(profile), 0, kTag));
    nodes = storedNodes();
    // The directory matches names in any case when it replaces, but this lookup is exact: the
    // entry now has the profile's spelling and the old one is gone.
    const cfgNode* replaced = named(nodes, "node1");
    ASSERT_NE(replaced, nullptr);
    EXPECT_STREQ(replaced->tcpip->hostName, "new.example");
    EXPECT_EQ(named(nodes, "NODE1"), nullptr);
}

TEST_F(CfgImportClient, ADatabaseReplacesTheCachedOneUnlessItsAddFails) {
    catalogueKnownEntries();
    const Lines profile = {"[FILE_DESCRIPTION]", kExported, "[DB>NODE1:sales]", "DBName=SALES2",
                           "Dir_entry_type=REMOTE"};
    // As for nodes: the old entry's removal passes and the add fails. SALES must then be back with
    // its first dbname, and the failure counts as one step.
    failRewriteAfter(1);
    EXPECT_TRUE(warnedWith(import(profile), 1, kTag));
    kvtFaultReset();
    EXPECT_STREQ(storedDatabase("SALES").dbname, "SALESDB");
    EXPECT_TRUE(warnedWith(import(profile), 0, kTag));
    EXPECT_STREQ(storedDatabase("sales").dbname, "SALES2");
}

TEST_F(CfgImportClient, AnInstanceWhoseNodeIsNotAddedMapsNothing) {
    const std::vector<cfgNode> before = storedNodes();
    // A generated name has no old entry to remove, so the add is the first rewrite and its first
    // sync is the one to fail.
    failRewriteAfter(0);
    const auto reply = import({"[INST>KVTA]", "KVTCOMM=TCPIP", "Hostname=srv.example", "Portnumber=50000",
                               "[DB>KVTA:UNMAPPED]", "DBName=UNMAPPED", "Dir_entry_type=REMOTE", "NodeName=NODE1"});
    kvtFaultReset();
    EXPECT_TRUE(warnedWith(reply, 1, kTag));
    EXPECT_TRUE(added(before, storedNodes()).empty());
    // Not pointed at a node that does not exist.
    EXPECT_STREQ(storedDatabase("UNMAPPED").nodename, "KVTA");
}

TEST_F(CfgImportClient, AnInstanceWithoutAProtocolIsSkippedAndCounted) {
    const std::vector<cfgNode> before = storedNodes();
    // No KVTCOMM line, so the instance is one failed step and gets no node. Its database is still
    // catalogued, under the instance's name as node.
    const auto reply = import({"[INST>KVTA]", "Hostname=srv.example", "[DB>KVTA:KEPT]", "DBName=KEPT",
                               "Dir_entry_type=REMOTE"});
    EXPECT_TRUE(warnedWith(reply, 1, kTag));
    EXPECT_TRUE(added(before, storedNodes()).empty());
    EXPECT_STREQ(storedDatabase("KEPT").nodename, "KVTA");
    EXPECT_NE(diagnosticLog().find("No profiled protocols for the instance."), std::string::npos);
}

TEST_F(CfgImportClient, SettingsSectionsAreAppliedButNeverProgramsOrFolders) {
    // Refused settings are compared with what was stored before the import, since they may already
    // have a value.
    const std::string pathBefore = storedVariable(CFG_REG_GLOBAL, "KVTPATH");
    const std::string diagBefore = storedParameter("DIAGPATH");
    const auto reply = import({"[REGISTRY_GLOBAL]", "KVTPATH=/tmp/elsewhere", "KVT_IMPORT_GLOBAL=g",
                               "[REGISTRY_LOCAL]", "KVT_IMPORT_LOCAL=l", "KVTLIBPATH=/tmp/lib", "[DBM_CONFIG]",
                               "DIAGPATH=/tmp/diag", "MAXAGENTS=321", "[LOCAL_NETBIOS]", "Other=1", "nname=IMPNB"});
    // A refused path and the unrelated key Other do not count as failed steps; the refusals show
    // in the log alone.
    EXPECT_TRUE(warnedWith(reply, 0, kTag));
    EXPECT_EQ(storedVariable(CFG_REG_GLOBAL, "KVTPATH"), pathBefore);
    EXPECT_EQ(storedVariable(CFG_REG_GLOBAL, "KVT_IMPORT_GLOBAL"), "g");
    EXPECT_EQ(storedVariable(CFG_REG_INSTANCE, "KVT_IMPORT_LOCAL"), "l");
    EXPECT_EQ(storedVariable(CFG_REG_INSTANCE, "KVTLIBPATH"), "<none>");
    EXPECT_EQ(storedParameter("DIAGPATH"), diagBefore);
    EXPECT_EQ(storedParameter("MAXAGENTS"), "321");
    // The key was written nname in the profile: its case does not matter, and the value ends up in
    // the NNAME parameter.
    EXPECT_EQ(storedParameter("NNAME"), "IMPNB");
    const std::string log = diagnosticLog();
    for (const char* name : {"KVTPATH", "KVTLIBPATH", "DIAGPATH"})
        EXPECT_NE(log.find(std::string(name) + " names a program or folder"), std::string::npos) << name;
}

TEST_F(CfgImportClient, TheSwitchOfToken804IsMapped) {
    struct Case {
        const char* written;
        const char* stored;
    };
    for (Case c : {Case{"on", "ON"}, Case{"Off", "OFF"}, Case{"1", "ON"}, Case{"0", "OFF"}}) {
        SCOPED_TRACE(c.written);
        EXPECT_TRUE(warnedWith(import({"[DBM_CONFIG]", std::string("HEALTH_MON=") + c.written}), 0, kTag));
        EXPECT_EQ(storedParameter("HEALTH_MON"), c.stored);
    }
    struct Mapped {
        const char* written;
        const char* passed;
    };
    // switchValue turns 1 and 0 into ON and OFF, passes on and off in the case written, and gives
    // an empty string for other text. "on" is thus passed as is, and the upper case seen above
    // comes from a later step.
    for (Mapped m : {Mapped{"on", "on"}, Mapped{"OFF", "OFF"}, Mapped{"1", "ON"}, Mapped{"0", "OFF"},
                     Mapped{"yes", ""}, Mapped{"", ""}})
        EXPECT_STREQ(cfga::switchValue(m.written), m.passed) << m.written;
}

TEST_F(CfgImportClient, DataSourcesAreRegisteredAgainAndTheirSettingsKept) {
    const Lines profile = {"[CLI_ODBC>SALES:IMPDSN]", "DataSourceName=IMPDSN", "DataSourceType=User",
                           "CURRENTSCHEMA=IMP", "[COMMON_ODBC]"};
    EXPECT_TRUE(warnedWith(import(profile), 0, kTag));
    auto names = [](cfgList<cfgODBC>* list) { return cfgatest::namesOf(list); };
    std::vector<std::string> user = names(session().userOdbcList);
    EXPECT_NE(std::find(user.begin(), user.end(), "IMPDSN"), user.end());
    // Again: the source is registered anew; its settings and "COMMON",
    // there now, stay as they are (two failed steps).
    EXPECT_TRUE(warnedWith(import(profile), 2, kTag));
    user = names(session().userOdbcList);
    // Exactly one entry: registering again must not leave a duplicate in the list.
    EXPECT_EQ(std::count(user.begin(), user.end(), "IMPDSN"), 1);
}

}  // namespace

namespace {

// The names an import generates (instance nodes, DCS entries and
// administration servers) replaced by one placeholder.
std::string normalised(const std::string& profile) {
    // The prefix is kept, so NDE3F becomes NDE* and still differs from DCS*. The word boundaries
    // leave NODE1 and names with more than five digits alone.
    static const std::regex generated("\\b(NDE|DCS|DAS)[0-9A-F]{1,5}\\b");
    return std::regex_replace(profile, generated, "$1*");
}

class CfgImportClientRoundTrip : public CfgImportClient {
protected:
    std::string exportTo(const char* name) {
        const std::string path = scratch_.file(name);
        cfgList<cfgString>* aliases = cfgatest::listOf<cfgString>({cfgString("SALES"), cfgString("HOSTDB")});
        cfgExportRequest r{};
        // The request wants a writable buffer, so it gets a copy that lives until the call
        // returns; path is still needed to read the file back.
        std::string held = path;
        r.profileName = held.data();
        r.exportKind = 1;
        r.databases = r.registryLocal = 1;
        r.aliasList = aliases;
        // EXPECT, because gtest's ASSERT cannot be used in a function that returns a value. It
        // also lets the release below run after a failed call.
        EXPECT_EQ(call(150, &r).rc, 0);
        cfgList<cfgString>::release(aliases);
        return cfgatest::fileText(path);
    }
};

TEST_F(CfgImportClientRoundTrip, AnExportImportedIntoAnEmptyInstanceExportsTheSame) {
    catalogueKnownEntries();
    cfgRegVarRequest variable{};
    cfgSetText(variable.name, sizeof variable.name, "KVT_ROUND_TRIP");
    cfgSetText(variable.value, sizeof variable.value, "1");
    variable.scope = CFG_REG_INSTANCE;
    ASSERT_EQ(call(69, &variable).rc, 0);
    const std::string first = exportTo("first.spf");
    // Without this check two exports that both lack the database would compare equal and prove
    // nothing.
    ASSERT_NE(first.find("[DB>NODE1:HOSTDB]"), std::string::npos) << first;

    // The instance emptied of what the profile describes.
    for (const char* alias : {"SALES", "HOSTDB"}) {
        char name[sizeof cfgDB::name] = {};
        cfgSetText(name, sizeof name, alias);
        ASSERT_EQ(call(10, name).rc, 0) << alias;
    }
    // Uncataloguing the alias does not remove its DCS entry. Left behind, HOSTDB would be a name
    // in use when the import comes.
    cfgDcsName dcs;
    dcs.setName("HOSTDB");
    ASSERT_EQ(call(89, &dcs).rc, 0);
    char node[sizeof cfgNode::name] = "NODE1";
    ASSERT_EQ(call(11, node).rc, 0);
    // The variable has to go too, or the second export would show it even if the import had not
    // set it.
    ASSERT_EQ(call(128, variable.name).rc, 0);
    // An alias that is not found comes back as an entry with an empty name.
    ASSERT_EQ(storedDatabase("SALES").name[0], '\0');

    cfgProfile profile;
    const std::string path = scratch_.file("first.spf");
    profile.setName(path.c_str());
    ASSERT_EQ(call(4, &profile).rc, 0);
    // The one failed step: the export's instance section describes this
    // instance, whose registry names no protocol, so no node is made for it.
    EXPECT_TRUE(warnedWith(call(48), 1, kTag));
    EXPECT_NE(diagnosticLog().find("No profiled protocols for the instance."), std::string::npos);
    // Generated names may differ between the two exports, so both texts are normalised before they
    // are compared.
    EXPECT_EQ(normalised(exportTo("second.spf")), normalised(first));
}

}  // namespace
