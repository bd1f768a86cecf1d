// The profile export through cfgica (codes 47 and 150): each export kind
// of a known configuration against a golden profile byte for byte, the
// format's edge cases, the failures of the open and of the writes, and the
// old profile kept whole by a failed export.
//
// CFGA_UPDATE_GOLDEN=1 writes the golden profiles anew from this build.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "CfgProfileTesting.h"
#include "ScratchFolder.h"
#include "targetpaths.h"

namespace {

using cfgatest::call;
using cfgatest::fileExists;
using cfgatest::fileText;
using cfgatest::lastStatusIs;
using cfgatest::session;

// Gives each test a running session with a known configuration in its caches and a scratch folder
// for the profile. Tests change the caches or set a fault, export through code 47 or 150, and then
// look at the answer, at the text in path_ and at what else lies in the folder. Two tests call
// exportProfile directly with ca_, because code 150 would add the instance to their selection.
class CfgExport : public cfgatest::CfgaTest {
protected:
    void SetUp() override {
        cfgatest::CfgaTest::SetUp();
        startSession();
        // The system name is this machine's host: a fixed one keeps the
        // golden profiles the same everywhere.
        cfgSetText(session().currentSystemName, sizeof session().currentSystemName, "TESTSYS");
        cfgatest::fillCaches(session());
        path_ = scratch_.file("export.spf");
    }

    // The request points into path_'s own buffer, so path_ must not change while a request is in
    // use. Everything but the name and the kind is zero, which means no section is selected and no
    // lists are given.
    cfgExportRequest request(uint32_t kind) {
        cfgExportRequest r{};
        r.profileName = path_.data();
        r.exportKind = kind;
        return r;
    }

    // What the folder of the profile holds besides the profile itself.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        DIR* folder = opendir(scratch_.file(".").c_str());
        // A folder that cannot be opened ends the loop at once and counts as having nothing left
        // over.
        while (dirent* e = folder ? readdir(folder) : nullptr) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && name != "export.spf") names.push_back(name);
        }
        if (folder) closedir(folder);
        return names;
    }

    zqtest::ScratchFolder scratch_{"cfgexport"};
    std::string path_;
    sqlca ca_{};
};

std::string goldenPath(const char* name) { return std::string(CFGA_GOLDEN_DIR) + "/" + name; }

// Without the selection the request carries just its kind, and the kind alone decides which
// sections are written.
struct GoldenCase {
    const char* golden;
    uint32_t kind;
    int code;  // 47 or 150
    bool selected;  // kind 1: the sections chosen below
};

TEST_F(CfgExport, EachKindWritesItsGoldenProfile) {
    // Two aliases from the caches, one that they lack, and SALES again in lower case, so the
    // golden profile also fixes how unknown and repeated aliases are treated.
    cfgList<cfgString>* aliases = cfgatest::listOf<cfgString>({cfgString("SALES"), cfgString("NOSUCH"),
                                                               cfgString("LOCALDB"), cfgString("sales")});
    // One parameter the name of which is in the session's list, to be written with the caller's
    // value, and one that is not there.
    cfgList<cfgDBMCFG>* values = cfgatest::listOf<cfgDBMCFG>(
        {cfgatest::parameter("MAXAGENTS", "400"), cfgatest::parameter("NOT_CACHED", "1")});
    const GoldenCase cases[] = {
        {"kind1.spf", 1, 150, true},
        {"kind3.spf", 3, 47, false},
        {"kind4.spf", 4, 47, false},
        {"kind7.spf", 7, 47, false},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        cfgExportRequest r = request(c.kind);
        if (c.selected) {
            r.databases = r.dbmConfig = r.localAppc = r.localNetbios = r.registryLocal = 1;
            r.aliasList = aliases;
            r.dbmParms = values;
            cfgSetText(r.luName, sizeof r.luName, "LU1");
            cfgSetText(r.netbiosName, sizeof r.netbiosName, "ZQNB");
            r.quietMode = 1;
        }
        ASSERT_EQ(call(c.code, &r).rc, 0);
        const std::string written = fileText(path_);
        // With the variable set, the profile is stored and the rest of the pass is skipped: such a
        // run compares nothing and checks neither leftovers nor permissions.
        if (getenv("CFGA_UPDATE_GOLDEN")) {
            std::ofstream(goldenPath(c.golden), std::ios::binary) << written;
            continue;
        }
        EXPECT_EQ(written, fileText(goldenPath(c.golden)));
        EXPECT_TRUE(leftovers().empty());
        // CLI parameters may hold a password: the profile is the owner's alone.
        struct stat st {};
        ASSERT_EQ(stat(path_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The export changes nothing but the lists' positions.
        EXPECT_EQ(r.aliasList, c.selected ? aliases : nullptr);
    }
    // The export leaves both lists with the caller, so the test that made them releases them.
    cfgList<cfgString>::release(aliases);
    cfgList<cfgDBMCFG>::release(values);
}

// One edge case: what the caches hold differently, the request, and what
// the profile holds (texts it must and must not hold) or the answer.
struct EdgeCase {
    const char* name;
    // Null leaves the caches as fillCaches made them. This is a plain function pointer, so the
    // lambdas in the table can capture nothing and work on the session they are given.
    void (*change)(cfgSession&);
    uint32_t kind;
    int rc;
    std::vector<std::string> holds;
    std::vector<std::string> lacks;
};

// Hands out the element itself and not a copy, so a case can change the cache in place. The list
// must have at least one entry, because the result of first() is dereferenced unchecked.
template <class T>
T& firstOf(cfgList<T>* list) {
    return *list->first();
}

TEST_F(CfgExport, EdgeCasesOfTheFormat) {
    const EdgeCase cases[] = {
        {"a remote entry's node comes before it, once per database", nullptr, 3, 0,
         {"\r\n[NODE>NODE1]\r\nKVTSYSTEM=SYS1\r\nInstance=KVTT\r\nComment=main server\r\nServerType=LINUX\r\n"
          "Nodetype=N\r\nProtocol=TCPIP\r\nHostname=db1.example\r\nPortnumber=50000\r\nSecurity=0\r\n\r\n[DB>NODE1:SALES]"},
         {"[NODE>NODE2]", "[NODE>LDAPNODE]", "[ADMINNODE", "[REGISTRY", "[DBM_CONFIG]", "[COMMON_ODBC]"}},
        {"a local entry stands under !LOCAL", nullptr, 3, 0,
         {"\r\n[DB>!LOCAL:LOCALDB]\r\nDir_entry_type=INDIRECT\r\nDrive=/data\r\nDBName=LOCALDB\r\n"
          "Comment=on this machine\r\n"},
         {}},
        {"DCS and REMOTE by the DCS directory", nullptr, 3, 0,
         {"[DB>NODE1:HOSTDB]\r\nDir_entry_type=DCS\r\nAuthentication=DCS\r\nDBName=HOSTDB\r\n"
          "TargetDatabase=MVS.TARGET\r\nApplicationRequestor=AR1\r\n",
          "[DB>NODE1:SALES]\r\nDir_entry_type=REMOTE\r\nAuthentication=SERVER\r\nPrincipalName=kvt/db1\r\n"
          "DBName=SALESDB\r\n\r\n"},
         {"ARParameters"}},
        {"an LDAP entry and a registered-only source are passed over", nullptr, 3, 0,
         {"[CLI_ODBC>SALES]\r\nDataSourceName=SALESDSN\r\nDataSourceType=System\r\nDBALIAS=SALES\r\n"
          "CURRENTSCHEMA=APP\r\nODBCParameters=Yes\r\n",
          "[CLI_ODBC>LOCALDB]\r\nDataSourceName=LOCALDSN\r\nDataSourceType=User\r\nDBALIAS=LOCALDB\r\n"
          "ODBCParameters=No\r\n"},
         {"LDAPDB", "UNREG"}},
        {"a new NetBIOS adapter is -1", nullptr, 7, 0,
         {"[NODE>NODE2]\r\nServerType=UNKNOWN\r\nNodetype=U\r\nProtocol=NETBIOS\r\nNname=NB2\r\nAdapter=-1\r\n"}, {}},
        {"a node without a protocol is its header and (null)",
         [](cfgSession& s) { firstOf(s.nodeDirList).setProtocol(CFG_PROTOCOL_NONE); }, 7, 0,
         {"\r\n[NODE>NODE1]\r\nProtocol=(null)\r\n\r\n"}, {"Hostname=db1.example"}},
        {"an APPC node without the local APPC settings has no Protocol line",
         [](cfgSession& s) { firstOf(s.nodeDirList).setCPICInfo("SYMDEST", 1); }, 7, 0,
         {"Nodetype=N\r\nSymDestName=SYMDEST\r\nSecurity=same\r\n"}, {"Protocol=APPC"}},
        {"an APPN node fails the export", [](cfgSession& s) {
             firstOf(s.nodeDirList).setAPPNInfo("NET", "PLU", "LLU", "TP", "MODE", 0, "", "");
         }, 7, CFGICA_RC_INTERNAL, {}, {}},
        {"a node whose detail is missing fails the export", [](cfgSession& s) {
             cfgNode& n = firstOf(s.nodeDirList);
             delete n.tcpip;
             // The pointer has to be cleared after the delete: the export is to find the detail
             // missing, and a stale pointer would be read there and freed again with the node.
             n.tcpip = nullptr;
         }, 7, CFGICA_RC_INTERNAL, {}, {}},
        {"a database entry of another type fails the export",
         [](cfgSession& s) { firstOf(s.dbDirList).setType('7'); }, 3, CFGICA_RC_INTERNAL, {}, {}},
        {"an empty registry list is its header alone",
         [](cfgSession& s) { cfga::replaceSlot<cfgReg>(s.instanceRegList, cfgList<cfgReg>::create()); }, 7, 0,
         {"\r\n[REGISTRY_LOCAL]\r\n\r\n[DBM_CONFIG]\r\n"}, {"KVTCOMM="}},
        {"partitioned servers name no authentication in INST",
         [](cfgSession& s) { firstOf(s.dbmConfigList).setValue("2"); }, 3, 0,
         {"[INST>KVTT]\r\ninstance_name=KVTT\r\nNodeType=2\r\nServerType=LINUX\r\n\r\n"}, {}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled anew for each case, because the case before changed entries in place.
        cfgatest::fillCaches(session());
        if (c.change) c.change(session());
        // With the old profile gone, a file that exists after the call was written by this very
        // export, and a failed one must leave none.
        unlink(path_.c_str());
        cfgExportRequest r = request(c.kind);
        EXPECT_EQ(call(47, &r).rc, c.rc);
        EXPECT_EQ(fileExists(path_), c.rc == 0);
        const std::string written = fileText(path_);
        for (const std::string& text : c.holds) EXPECT_NE(written.find(text), std::string::npos) << text;
        for (const std::string& text : c.lacks) EXPECT_EQ(written.find(text), std::string::npos) << text;
        EXPECT_TRUE(leftovers().empty());
    }
    // The writers' tags and diagnostic numbers.
    cfgatest::fillCaches(session());
    // The loop compares return codes, and several failures share CFGICA_RC_INTERNAL; the tag and
    // the number tell which writer refused.
    firstOf(session().nodeDirList).setAPPNInfo("NET", "PLU", "LLU", "TP", "MODE", 0, "", "");
    cfgExportRequest r = request(7);
    EXPECT_EQ(call(47, &r).rc, CFGICA_RC_INTERNAL);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_INTERNAL, "cfgwNodE", {"49"}));
    // Without this refill the APPN node would still be in the list and could fail the export
    // before the database entry is reached.
    cfgatest::fillCaches(session());
    firstOf(session().dbDirList).setType('7');
    r = request(3);
    EXPECT_EQ(call(47, &r).rc, CFGICA_RC_INTERNAL);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_INTERNAL, "cfgwDbE", {"1008"}));
}

TEST_F(CfgExport, SelectionsOfKindOne) {
    // Nothing selected (code 150 always adds the instance; a server's own
    // request may select nothing): an empty profile, also over an old one.
    cfgatest::writeProfile(path_, {"[OLD]"});
    cfgExportRequest empty = request(1);
    ASSERT_EQ(cfga::exportProfile(session(), &empty, 0, ca_), 0);
    EXPECT_TRUE(fileExists(path_));
    EXPECT_EQ(fileText(path_), "");
    // An empty alias list selects no database; one alias twice writes it twice.
    cfgExportRequest r = request(1);
    r.databases = 1;
    // A list that is there but empty selects nothing, even with the databases flag set.
    r.aliasList = cfgList<cfgString>::create();
    ASSERT_EQ(call(150, &r).rc, 0);
    EXPECT_EQ(fileText(path_).find("[DB>"), std::string::npos);
    r.aliasList->append(cfgString("HOSTDB"));
    // The second spelling finds the same entry, and the section is written under the name the
    // cache holds, so the search below looks for HOSTDB both times.
    r.aliasList->append(cfgString("hostdb"));
    ASSERT_EQ(call(150, &r).rc, 0);
    const std::string twice = fileText(path_);
    const size_t first = twice.find("[DB>NODE1:HOSTDB]");
    ASSERT_NE(first, std::string::npos);
    // The search starts one character after the first match, so it cannot find that same match
    // again.
    EXPECT_NE(twice.find("[DB>NODE1:HOSTDB]", first + 1), std::string::npos);
    cfgList<cfgString>::release(r.aliasList);
}

TEST_F(CfgExport, ALongSectionIsWrittenWhole) {
    std::vector<cfgReg> many;
    std::string expected = "\r\n[REGISTRY_GLOBAL]\r\n";
    // The values alone come to 400 times 200, or 80,000 bytes, so a section cut off or broken at a
    // buffer's end would not match.
    for (int i = 0; i < 400; ++i) {
        const std::string name = "KVT_MANY_" + std::to_string(i);
        // The letter changes from one variable to the next and returns to 'a' after 26, so pieces
        // written in the wrong order show up in the comparison.
        const std::string value(200, static_cast<char>('a' + i % 26));
        many.push_back(cfgatest::variable(name.c_str(), value.c_str()));
        expected += name + "=" + value + "\r\n";
    }
    cfga::replaceSlot<cfgReg>(session().globalRegList, cfgatest::listOf(many));
    cfgExportRequest r = request(1);
    // The local registry is selected so that its header follows directly; finding it right behind
    // the last variable shows that nothing was lost or added at the end.
    r.registryGlobal = r.registryLocal = 1;
    r.instance = 0;
    ASSERT_EQ(cfga::exportProfile(session(), &r, 0, ca_), 0);
    EXPECT_NE(fileText(path_).find(expected + "\r\n[REGISTRY_LOCAL]\r\n"), std::string::npos);
}

TEST_F(CfgExport, AFailedWriteKeepsTheOldProfile) {
    cfgatest::writeProfile(path_, {"[OLD]", "KEY=kept"});
    const std::string old = fileText(path_);
    for (const char* how : {"eio", "enospc"}) {
        // The first write fails before anything is out, the third after part of the profile has
        // been written; the old file must survive both.
        for (const char* nth : {"1", "3"}) {
            SCOPED_TRACE(std::string(how) + " at write " + nth);
            ASSERT_EQ(kvtFaultSet(("write:" + std::string(nth) + ":" + how).c_str()), 0);
            cfgExportRequest r = request(4);
            EXPECT_EQ(call(47, &r).rc, CFGICA_RC_WRITE);
            EXPECT_TRUE(lastStatusIs(CFGICA_RC_WRITE, "cfgwEndF"));
            // The old text can survive because the new profile goes to a file of its own, which is
            // moved over the old one at the end. The check of the leftovers shows that this file
            // is removed after a failure.
            EXPECT_EQ(fileText(path_), old);
            EXPECT_TRUE(leftovers().empty());
            // Cleared before the next pass, so that a fault hits only the export it was set for.
            kvtFaultReset();
        }
    }
    // A rename that fails keeps the old profile too.
    ASSERT_EQ(kvtFaultSet("move:1"), 0);
    cfgExportRequest renamed = request(4);
    EXPECT_EQ(call(47, &renamed).rc, CFGICA_RC_FILE);
    // A failed move answers another code under another tag than a failed write, so the two can be
    // told apart from the status.
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_FILE, "cfgExpP"));
    EXPECT_EQ(fileText(path_), old);
    EXPECT_TRUE(leftovers().empty());
    kvtFaultReset();
    // A short system write is completed by the layer's write loop.
    ASSERT_EQ(kvtFaultSet("write:2:short"), 0);
    cfgExportRequest r = request(4);
    EXPECT_EQ(call(47, &r).rc, 0);
    const std::string written = fileText(path_);
    kvtFaultReset();
    // This export runs without a fault and supplies the text that the interrupted one has to
    // equal.
    EXPECT_EQ(call(47, &r).rc, 0);
    EXPECT_EQ(written, fileText(path_));
    // Without the work buffer nothing is opened.
    cfgatest::writeProfile(path_, {"[OLD]"});
    // The lower bound on the size keeps smaller allocations from using up the fault, so that it
    // reaches the work buffer.
    ASSERT_EQ(kvtFaultSet("alloc:1:min=4096"), 0);
    EXPECT_EQ(call(47, &r).rc, CFGICA_RC_NO_MEMORY);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_NO_MEMORY, "cfgExpP"));
    EXPECT_EQ(fileText(path_), "[OLD]\r\n");
}

TEST_F(CfgExport, EachOpenFailureAnswersItsCode) {
    struct OpenCase {
        const char* error;
        int rc;
    };
    // Nine errors fall into four answers. Note that erofs counts as not openable and not as access
    // denied, and that etxtbsy is a sharing conflict like ebusy.
    const OpenCase cases[] = {{"enoent", CFGICA_RC_PATH_NOT_FOUND}, {"enotdir", CFGICA_RC_PATH_NOT_FOUND},
                              {"eacces", CFGICA_RC_ACCESS_DENIED},  {"eperm", CFGICA_RC_ACCESS_DENIED},
                              {"eio", CFGICA_RC_NOT_OPENABLE},      {"enospc", CFGICA_RC_NOT_OPENABLE},
                              {"erofs", CFGICA_RC_NOT_OPENABLE},    {"ebusy", CFGICA_RC_SHARING},
                              {"etxtbsy", CFGICA_RC_SHARING}};
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.error);
        ASSERT_EQ(kvtFaultSet((std::string("open:1:") + c.error).c_str()), 0);
        cfgExportRequest r = request(3);
        EXPECT_EQ(call(47, &r).rc, c.rc);
        EXPECT_TRUE(lastStatusIs(c.rc, "cfgExpP"));
        // There is no earlier profile in this test, so the check shows that a failed open does not
        // leave an empty file behind.
        EXPECT_FALSE(fileExists(path_));
        kvtFaultReset();
    }
    // The real conditions: a missing folder, and a file where a folder should be.
    for (const std::string& path : {scratch_.file("missing/export.spf"), path_ + "/export.spf"}) {
        // Puts a plain file at path_. The second path uses that file as if it were a folder; for
        // the first path, whose folder is missing, it plays no part.
        cfgatest::writeProfile(path_, {});
        cfgExportRequest r = request(3);
        // The request's field is not const, hence the cast. The path belongs to the loop's list
        // and outlives the call.
        r.profileName = const_cast<char*>(path.c_str());
        EXPECT_EQ(call(47, &r).rc, CFGICA_RC_PATH_NOT_FOUND) << path;
    }
    EXPECT_NE(diagnosticLog().find("Open file failed: rc = "), std::string::npos);
}

TEST_F(CfgExport, RemoteModeForwardsTheRequest) {
    // SetUp has already started a session, and this code turns it into a remote one.
    call(76);
    cfgExportRequest full = request(3);
    EXPECT_EQ(call(47, &full).rc, 0);
    EXPECT_EQ(full.nodes, 0);  // the presets of code 47 are the server's to apply
    cfgExportRequest selected = request(1);
    selected.databases = 1;
    EXPECT_EQ(call(150, &selected).rc, 0);
    // Code 150 fills in the request before forwarding it: the caller set databases alone, and
    // dataSources has become 1 as well. Code 47 above left its request untouched.
    EXPECT_EQ(selected.dataSources, 1);
    const auto& calls = cfgatest::RecordingClient::instance().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].task, 47);
    EXPECT_EQ(calls[1].task, 150);
    // The recording client writes no file, so a profile here would mean that the export had also
    // run on this machine.
    EXPECT_FALSE(fileExists(path_));
}

}  // namespace
