// The deletion of a database alias through cfgica (code 223): the alias
// is uncatalogued, then the DCS entry of its database, its node and its one
// CLI/ODBC data source, each only when no other alias uses it; on the test
// instance's directories and settings stores, and remotely.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CfgaTesting.h"
#include "cfgcalls.h"

namespace {

using cfgatest::call;
using cfgatest::namesOf;
using cfgatest::OwnedList;
using cfgatest::RecordingClient;
using cfgatest::session;

using Names = std::vector<std::string>;

struct Database {
    const char* alias;
    const char* database;
    const char* node;  // empty: a database of this instance
};

struct Source {
    int kind;
    const char* name;
    std::vector<std::pair<const char*, const char*>> params;
};

struct Case {
    const char* name = "";
    std::vector<Database> databases{};
    Names dcs{};
    std::vector<Source> sources{};
    const char* alias = "";  // the alias deleted
    int rc = 0;
    Names databasesLeft{}, dcsLeft{}, nodesLeft{}, userLeft{}, systemLeft{};
};

class CfgAliasDelete : public cfgatest::CfgaTest {
protected:
    void SetUp() override {
        cfgatest::CfgaTest::SetUp();
        kvtcfgtest::odbcKindsFolder();
        unsetenv("KVTCLIINIPATH");
        setenv("KVT_USER_CLI_INI", scratch_.file("user.kvtcli.ini").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KVT_USER_CLI_INI");
        cfgatest::CfgaTest::TearDown();
    }

    // The entries of a case, catalogued through cfgica after a reload of
    // the empty instance (so that every cache is there).
    void prepare(const Case& c) {
        ASSERT_EQ(call(60).rc, 0);
        Names nodes;
        for (const Database& d : c.databases) {
            if (*d.node && std::find(nodes.begin(), nodes.end(), d.node) == nodes.end()) {
                cfgNode node = cfgatest::tcpipNode(d.node);
                ASSERT_EQ(call(9, &node).rc, 0) << d.node;
                nodes.emplace_back(d.node);
            }
            cfgDB entry;
            entry.setName(d.alias);
            entry.setDbname(d.database);
            entry.setType(*d.node ? '1' : '0');
            entry.setNodename(d.node);
            ASSERT_EQ(call(8, &entry).rc, 0) << d.alias;
        }
        for (const std::string& name : c.dcs) {
            cfgDCS dcs;
            dcs.setName(name.c_str());
            dcs.setTdb("HOSTDB");
            ASSERT_EQ(call(88, &dcs).rc, 0) << name;
        }
        for (const Source& s : c.sources) {
            cfgCliDsn dsn;
            dsn.setName(s.name);
            for (const auto& [key, value] : s.params) dsn.addParm(key, value);
            ASSERT_EQ(call(s.kind == 1 ? 102 : 101, &dsn).rc, 0) << s.name;
        }
    }

    // What the directories hold now, read back through the class library.
    static Names storedDatabases() {
        cfgList<cfgDB>* list = nullptr;
        sqlca ca{};
        cfgReadDbDirectory(nullptr, &list, 1, &ca);
        OwnedList<cfgDB> held(list);
        return namesOf(list);
    }
    static Names storedNodes() {
        cfgList<cfgNode>* list = nullptr;
        sqlca ca{};
        cfgReadNodeDirectory(CFG_NODE_DIRECTORY, &list, &ca);
        OwnedList<cfgNode> held(list);
        return namesOf(list);
    }
    static Names storedDcs() {
        cfgList<cfgDCS>* list = nullptr;
        sqlca ca{};
        cfgReadDcsDirectory(&list, &ca);
        OwnedList<cfgDCS> held(list);
        return namesOf(list);
    }
    static Names storedSources(int kind) {
        cfgINIfile file;
        sqlca ca{};
        EXPECT_EQ(file.readFile(kind, &ca), 0);
        return namesOf(file.groups);
    }

    zqtest::ScratchFolder scratch_{"cfgaalias"};
};

TEST_F(CfgAliasDelete, WhatOnlyTheAliasUsedGoesWithIt) {
    const Source userOne{1, "U1", {{"DBALIAS", "A1"}}};
    const Source userTwo{1, "U2", {{"dbalias", "a1"}}};
    const Source system{2, "S1", {{"DBALIAS", "A1"}}};
    const Source otherFirst{1, "U3", {{"DBALIAS", "OTHER"}, {"DBALIAS", "A1"}}};
    const Case cases[] = {
        {.name = "another alias of the same database keeps the DCS entry",
         .databases = {{"A1", "DBX", "N1"}, {"A2", "DBX", "N2"}},
         .dcs = {"DBX"},
         .alias = "A1",
         .databasesLeft = {"A2"},
         .dcsLeft = {"DBX"},
         .nodesLeft = {"N2"}},
        {.name = "another alias at the same node keeps the node",
         .databases = {{"A1", "DBX", "N1"}, {"A3", "DBY", "N1"}},
         .dcs = {"DBX", "DBY"},
         .alias = "a1",
         .databasesLeft = {"A3"},
         .dcsLeft = {"DBY"},
         .nodesLeft = {"N1"}},
        {.name = "two user sources of the alias: the one system source goes",
         .databases = {{"A1", "DBX", "N1"}},
         .sources = {userOne, userTwo, system},
         .alias = "A1",
         .userLeft = {"U1", "U2"}},
        {.name = "the one user source goes, the system's stays",
         .databases = {{"A1", "DBX", "N1"}},
         .sources = {userOne, system, otherFirst},
         .alias = "A1",
         .userLeft = {"U3"},
         .systemLeft = {"S1"}},
        {.name = "the only alias of a local database: nothing else to remove",
         .databases = {{"A1", "DBX", ""}, {"A4", "DBZ", "N4"}},
         .alias = "A1",
         .databasesLeft = {"A4"},
         .nodesLeft = {"N4"}},
        {.name = "an alias that is not cached",
         .databases = {{"A1", "DBX", "N1"}},
         .alias = "NOSUCH",
         .rc = CFGICA_RC_NOT_FOUND,
         .databasesLeft = {"A1"},
         .nodesLeft = {"N1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        call(1);
        for (const std::string& file : {instance_.layout().databaseDirectory(), instance_.layout().nodeDirectory(),
                                        instance_.layout().dcsDirectory(), instance_.layout().cliIni(),
                                        scratch_.file("user.kvtcli.ini")})
            std::remove(file.c_str());
        startSession();
        ASSERT_NO_FATAL_FAILURE(prepare(c));
        char alias[9] = {};
        cfgSetText(alias, sizeof alias, c.alias);
        EXPECT_EQ(call(223, alias).rc, c.rc);
        EXPECT_EQ(storedDatabases(), c.databasesLeft);
        EXPECT_EQ(storedDcs(), c.dcsLeft);
        EXPECT_EQ(storedNodes(), c.nodesLeft);
        EXPECT_EQ(storedSources(1), c.userLeft);
        EXPECT_EQ(storedSources(2), c.systemLeft);
        // The caches follow the stores.
        EXPECT_EQ(namesOf(session().dbDirList), c.databasesLeft);
        EXPECT_EQ(namesOf(session().dcsList), c.dcsLeft);
        EXPECT_EQ(namesOf(session().nodeDirList), c.nodesLeft);
        EXPECT_EQ(namesOf(session().userCliList), c.userLeft);
        EXPECT_EQ(namesOf(session().systemCliList), c.systemLeft);
    }
    EXPECT_TRUE(cfgatest::lastStatusIs(CFGICA_RC_NOT_FOUND, "cfgdAlia", {"NOSUCH"}));
}

TEST_F(CfgAliasDelete, WithoutTheDatabaseListNothingIsRemoved) {
    startSession();
    char alias[] = "A1";
    EXPECT_EQ(call(223, alias).rc, CFGICA_RC_INTERNAL);
    EXPECT_TRUE(cfgatest::lastStatusIs(CFGICA_RC_INTERNAL, "cfgdAlia", {"73"}));
}

TEST_F(CfgAliasDelete, RemotelyEachRemovalIsForwardedByItsOwnOperation) {
    startSession(76);
    // The caches as a reload from the server would leave them.
    cfgSession& s = session();
    s.dbDirList = cfgList<cfgDB>::create();
    cfgDB* entry = s.dbDirList->append();
    entry->setName("R1");
    entry->setDbname("RDB");
    entry->setNodename("RN");
    s.dcsList = cfgList<cfgDCS>::create();
    s.dcsList->append()->setName("RDB");
    s.nodeDirList = cfgList<cfgNode>::create();
    s.nodeDirList->append()->setName("RN");
    s.userCliList = cfgList<cfgCliDsn>::create();
    cfgCliDsn* source = s.userCliList->append();
    source->setName("RSRC");
    source->addParm("DBALIAS", "R1");
    s.userOdbcList = cfgList<cfgODBC>::create();
    s.userOdbcList->append()->setName("RSRC");
    char alias[] = "R1";
    ASSERT_EQ(call(223, alias).rc, 0);
    std::vector<int> tasks;
    for (const cfgatest::ForwardedCall& forwarded : RecordingClient::instance().calls()) tasks.push_back(forwarded.task);
    EXPECT_EQ(tasks, (std::vector<int>{10, 89, 11, 122, 104}));
    for (cfgListHeader* list : {static_cast<cfgListHeader*>(s.dbDirList), static_cast<cfgListHeader*>(s.dcsList),
                                static_cast<cfgListHeader*>(s.nodeDirList), static_cast<cfgListHeader*>(s.userCliList),
                                static_cast<cfgListHeader*>(s.userOdbcList)})
        EXPECT_EQ(list->count, 0);
    // A failed node removal ends the deletion with its answer.
    s.dbDirList->append()->setName("R2");
    s.dbDirList->first()->setNodename("RN2");
    s.nodeDirList->append()->setName("RN2");
    RecordingClient::instance().script({});  // the uncatalogue
    RecordingClient::instance().script({.rc = -30081, .sqlcode = -30081});  // the node
    char second[] = "R2";
    EXPECT_EQ(call(223, second).rc, -30081);
}

}  // namespace
