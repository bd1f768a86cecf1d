// The CLI/ODBC settings through cfgica: the data sources of the user's
// (kind 1) and the system's (kind 2) settings stores in the session's
// caches, read (95, 96), reset (97, 98), listed (99, 100), added (101,
// 102), removed (103, 104), changed (105, 106), handed out (108, 109, 217,
// 218) and merged with an optimisation set of "kvtcli.opt" (185, 186); on
// the test instance's files, remotely through the recording client and in
// system-only mode.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CfgaTesting.h"
#include "cfgsettings.h"

namespace {

using cfgatest::call;
using cfgatest::OwnedList;
using cfgatest::RecordingClient;
using cfgatest::session;

// "NAME(k=v,...)" of every data source of a list, in order.
std::vector<std::string> sourcesOf(cfgList<cfgCliDsn>* list) {
    std::vector<std::string> sources;
    for (cfgCliDsn* source = list ? list->first() : nullptr; source; source = list->next()) {
        std::string text = std::string(source->name) + "(";
        for (cfgINIparam* p = source->params ? source->params->first() : nullptr; p; p = source->params->next())
            text += std::string(p->name) + "=" + p->value + ",";
        sources.push_back(text + ")");
    }
    return sources;
}

cfgCliDsn source(const char* name, std::vector<std::pair<const char*, const char*>> params) {
    cfgCliDsn dsn;
    dsn.setName(name);
    for (const auto& [key, value] : params) dsn.addParm(key, value);
    return dsn;
}

class CfgCliSettings : public cfgatest::CfgaTest {
protected:
    void SetUp() override {
        cfgatest::CfgaTest::SetUp();
        unsetenv("KVTCLIINIPATH");
        setenv("KVT_USER_CLI_INI", userStore().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KVT_USER_CLI_INI");
        cfgatest::CfgaTest::TearDown();
    }
    std::string userStore() const { return scratch_.file("user.kvtcli.ini"); }
    std::string systemStore() const { return instance_.layout().cliIni(); }
    std::string storeOf(int kind) const { return kind == 1 ? userStore() : systemStore(); }
    // The groups of a kind's store, read back through the class library.
    std::vector<std::string> stored(int kind) const {
        cfgINIfile file;
        sqlca ca{};
        EXPECT_EQ(file.readFile(kind, &ca), 0);
        std::vector<std::string> groups;
        for (cfgGroup* group = file.groups->first(); group; group = file.groups->next()) {
            std::string text = std::string(group->name) + "(";
            for (cfgINIparam* p = group->params ? group->params->first() : nullptr; p; p = group->params->next())
                text += std::string(p->name) + "=" + p->value + ",";
            groups.push_back(text + ")");
        }
        return groups;
    }
    void writeStore(int kind, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(storeOf(kind)).parent_path());
        std::ofstream(storeOf(kind), std::ios::trunc) << text;
    }

    zqtest::ScratchFolder scratch_{"cfgacli"};
};

TEST_F(CfgCliSettings, EachKindReadsItsStoreAndHandsOutCopies) {
    writeStore(2, "[SYSA]\nDBALIAS=DBONE\nTxnIsolation=1\n[SYSB]\ndbalias=DBTWO\n[SYSC]\nPatch1=4\n");
    writeStore(1, "[USERA]\nDBALIAS=DBONE\n");
    startSession();
    cfgList<cfgDsn>* names = reinterpret_cast<cfgList<cfgDsn>*>(1);
    ASSERT_EQ(call(99, &names).rc, 0);
    EXPECT_EQ(names, nullptr);  // no cache yet: null
    ASSERT_EQ(call(95).rc, 0);
    ASSERT_EQ(call(96).rc, 0);
    EXPECT_EQ(sourcesOf(session().systemCliList),
              (std::vector<std::string>{"SYSA(DBALIAS=DBONE,TxnIsolation=1,)", "SYSB(dbalias=DBTWO,)", "SYSC(Patch1=4,)"}));
    EXPECT_EQ(sourcesOf(session().userCliList), (std::vector<std::string>{"USERA(DBALIAS=DBONE,)"}));

    // The short listing: a lower-case "dbalias" counts, none gives an empty alias.
    ASSERT_EQ(call(99, &names).rc, 0);
    OwnedList<cfgDsn> heldNames(names);
    std::vector<std::string> lines;
    for (cfgDsn* line = names->first(); line; line = names->next())
        lines.push_back(std::string(line->name) + ":" + line->alias);
    EXPECT_EQ(lines, (std::vector<std::string>{"SYSA:DBONE", "SYSB:DBTWO", "SYSC:"}));

    // All of them, deep copies: releasing them leaves the cache.
    cfgList<cfgCliDsn>* all = nullptr;
    ASSERT_EQ(call(217, &all).rc, 0);
    EXPECT_EQ(sourcesOf(all), sourcesOf(session().systemCliList));
    EXPECT_EQ(call(219, all).rc, 0);
    EXPECT_EQ(session().systemCliList->count, 3);

    // One of them: its name and parameters, under a kind and text of its own.
    cfgGetCliReq get{};
    get.dsn.setName("usera");
    ASSERT_EQ(call(109, &get).rc, 0);
    ASSERT_NE(get.result, nullptr);
    EXPECT_STREQ(get.result->name, "USERA");
    EXPECT_EQ(get.result->kind, CFG_CLI_ODBC_SYSTEM);
    EXPECT_EQ(get.result->params->count, 1);
    EXPECT_EQ(call(179, get.result).rc, 0);
    get.dsn.setName("NOSUCH");
    EXPECT_EQ(call(109, &get).rc, CFGICA_RC_NOT_FOUND);
    EXPECT_TRUE(cfgatest::lastStatusIs(CFGICA_RC_NOT_FOUND, "cfggCli", {"NOSUCH"}));
    EXPECT_EQ(get.result, nullptr);
}

TEST_F(CfgCliSettings, AnAddAndARemoveWriteTheStoreAndTheCacheFollows) {
    startSession();
    // Before any read: written, and a cache of the new source alone.
    cfgCliDsn added = source("NEWDSN", {{"DBALIAS", "SAMPLE"}, {"Patch2", "6"}});
    ASSERT_EQ(call(102, &added).rc, 0);
    EXPECT_EQ(added.kind, CFG_CLI_ODBC_USER);
    EXPECT_EQ(stored(1), (std::vector<std::string>{"NEWDSN(DBALIAS=SAMPLE,Patch2=6,)"}));
    EXPECT_EQ(sourcesOf(session().userCliList), stored(1));
    EXPECT_EQ(session().systemCliList, nullptr);

    cfgCliDsn twin = source("newdsn", {{"X", "1"}});
    EXPECT_EQ(call(102, &twin).rc, CFGICA_RC_EXISTS);
    EXPECT_TRUE(cfgatest::lastStatusIs(CFGICA_RC_EXISTS, "cfgCaCli", {"newdsn"}));
    EXPECT_EQ(stored(1).size(), 1u);

    char name[] = "NewDsn";
    ASSERT_EQ(call(104, name).rc, 0);
    EXPECT_TRUE(stored(1).empty());
    EXPECT_EQ(session().userCliList->count, 0);
    // A remove names the source also when it is empty.
    char empty[] = "";
    EXPECT_EQ(call(104, empty).rc, CFGICA_RC_NOT_FOUND);
    EXPECT_TRUE(cfgatest::lastStatusIs(CFGICA_RC_NOT_FOUND, "cfguCli", {""}));

    // A reset empties the kind's store and its cache.
    cfgCliDsn system = source("SYSDSN", {{"DBALIAS", "S"}});
    ASSERT_EQ(call(101, &system).rc, 0);
    ASSERT_EQ(call(97).rc, 0);
    EXPECT_TRUE(stored(2).empty());
    EXPECT_EQ(session().systemCliList->count, 0);
}

TEST_F(CfgCliSettings, AnAddThatFailsPartWayLeavesNeitherTheStoreNorTheCacheChanged) {
    writeStore(1, "[KEPT]\nDBALIAS=K\n");
    startSession();
    ASSERT_EQ(call(96).rc, 0);
    cfgCliDsn added = source("HALF", {{"DBALIAS", "H"}, {"Second", "2"}, {"Third", "3"}});
    // The group is written once, then each parameter: the second parameter fails.
    kvtFaultFailWrite(3, KVT_FAULT_WRITE_EIO);
    EXPECT_LT(call(102, &added).rc, 0);
    kvtFaultReset();
    EXPECT_EQ(stored(1), (std::vector<std::string>{"KEPT(DBALIAS=K,)"}));
    EXPECT_EQ(sourcesOf(session().userCliList), stored(1));
    // The same add goes through afterwards.
    ASSERT_EQ(call(102, &added).rc, 0);
    EXPECT_EQ(stored(1).back(), "HALF(DBALIAS=H,Second=2,Third=3,)");
}

TEST_F(CfgCliSettings, AChangeWhoseAddFailsPutsTheCurrentSourceBack) {
    writeStore(2, "[CUR]\nDBALIAS=ONE\n[OTHER]\nDBALIAS=TWO\n");
    startSession();
    ASSERT_EQ(call(95).rc, 0);
    cfgCliDsn current = source("CUR", {{"DBALIAS", "ONE"}});
    cfgChgCli change{&current, source("other", {{"DBALIAS", "THREE"}})};
    EXPECT_EQ(call(105, &change).rc, CFGICA_RC_EXISTS);
    EXPECT_EQ(stored(2), (std::vector<std::string>{"OTHER(DBALIAS=TWO,)", "CUR(DBALIAS=ONE,)"}));
    EXPECT_EQ(sourcesOf(session().systemCliList), stored(2));

    cfgChgCli rename{&current, source("RENAMED", {{"DBALIAS", "ONE"}, {"Patch1", "1"}})};
    ASSERT_EQ(call(105, &rename).rc, 0);
    EXPECT_EQ(stored(2), (std::vector<std::string>{"OTHER(DBALIAS=TWO,)", "RENAMED(DBALIAS=ONE,Patch1=1,)"}));
    EXPECT_EQ(sourcesOf(session().systemCliList), stored(2));
}

TEST_F(CfgCliSettings, AnOptimisationSetIsMergedIntoTheCachedSourceOnly) {
    const std::string install = getenv("KVT_INSTALL_PATH");
    std::filesystem::create_directories(install + "/cfg");
    std::ofstream(install + "/cfg/" CFG_OPTIMIZE_FILE) << "[Fast]\nTXNISOLATION=1\nOptimizeForNRows=50\n[Other]\nX=1\n";
    writeStore(1, "[MINE]\nDBALIAS=M\nTxnIsolation=2\n");
    startSession();
    char mine[] = "mine";
    char fast[] = "FAST";
    cfgOptCliReq request{mine, nullptr, fast, 1};
    EXPECT_EQ(call(185, &request).rc, CFGICA_RC_INTERNAL);  // no cache of the user's kind
    EXPECT_TRUE(cfgatest::lastStatusIs(CFGICA_RC_INTERNAL, "cfgOpCli", {"73"}));
    ASSERT_EQ(call(96).rc, 0);
    ASSERT_EQ(call(185, &request).rc, 0);
    // The entry's parameter keeps its name and takes the set's value.
    EXPECT_EQ(sourcesOf(session().userCliList),
              (std::vector<std::string>{"MINE(DBALIAS=M,TxnIsolation=1,OptimizeForNRows=50,)"}));
    EXPECT_STREQ(session().userCliList->first()->text.text(), "FAST");
    EXPECT_EQ(stored(1), (std::vector<std::string>{"MINE(DBALIAS=M,TxnIsolation=2,)"}));

    char missing[] = "NOSET";
    cfgOptCliReq none{mine, nullptr, missing, 1};
    ASSERT_EQ(call(185, &none).rc, 0);
    EXPECT_STREQ(session().userCliList->first()->text.text(), "NOSET");
    EXPECT_EQ(session().userCliList->first()->params->count, 3);
    char nobody[] = "NOBODY";
    cfgOptCliReq unknown{nobody, nullptr, fast, 0};
    EXPECT_EQ(call(185, &unknown).rc, CFGICA_RC_NOT_FOUND);
    EXPECT_TRUE(cfgatest::lastStatusIs(CFGICA_RC_NOT_FOUND, "cfgOpCli", {"NOBODY"}));
    // Code 186 is the system's kind, which has no cache.
    EXPECT_EQ(call(186, &request).rc, CFGICA_RC_INTERNAL);
}

TEST_F(CfgCliSettings, RemotelyEachRequestGoesWithItsKindsCode) {
    startSession(76);
    RecordingClient& client = RecordingClient::instance();
    auto serverList = [](void* data) {
        auto* list = cfgList<cfgCliDsn>::create();
        *list->append() = source("SRV", {{"DBALIAS", "R"}});
        *static_cast<cfgList<cfgCliDsn>**>(data) = list;
    };
    client.script({.fill = serverList});
    ASSERT_EQ(call(96).rc, 0);
    EXPECT_EQ(sourcesOf(session().userCliList), (std::vector<std::string>{"SRV(DBALIAS=R,)"}));
    // A failed reset keeps the cache.
    client.script({.rc = -1, .sqlcode = -1});
    EXPECT_EQ(call(98).rc, -1);
    EXPECT_EQ(session().userCliList->count, 1);
    cfgCliDsn added = source("NEW", {});
    ASSERT_EQ(call(102, &added).rc, 0);
    // A warning from the server still removes the cached source.
    client.script({.rc = 5});
    char name[] = "SRV";
    EXPECT_EQ(call(104, name).rc, 5);
    EXPECT_EQ(sourcesOf(session().userCliList), (std::vector<std::string>{"NEW()"}));
    char set[] = "S";
    char newName[] = "NEW";
    cfgOptCliReq optimize{newName, nullptr, set, 0};
    client.script({.rc = -7, .sqlcode = -7});
    EXPECT_EQ(call(185, &optimize).rc, -7);
    std::vector<int> tasks;
    for (const cfgatest::ForwardedCall& forwarded : client.calls()) tasks.push_back(forwarded.task);
    EXPECT_EQ(tasks, (std::vector<int>{96, 98, 102, 104, 185}));
    EXPECT_EQ(client.calls()[2].data, &added);
    EXPECT_TRUE(stored(1).empty());
}

TEST_F(CfgCliSettings, InSystemOnlyModeOnlyTheCachesChange) {
    writeStore(2, "[STAYS]\nDBALIAS=S\n");
    startSession(65);
    ASSERT_EQ(call(95).rc, 0);
    EXPECT_EQ(session().systemCliList->count, 0);
    cfgCliDsn added = source("CACHED", {{"DBALIAS", "C"}});
    ASSERT_EQ(call(101, &added).rc, 0);
    char name[] = "cached";
    ASSERT_EQ(call(103, name).rc, 0);
    EXPECT_EQ(session().systemCliList->count, 0);
    EXPECT_EQ(stored(2), (std::vector<std::string>{"STAYS(DBALIAS=S,)"}));
    EXPECT_TRUE(RecordingClient::instance().calls().empty());
}

}  // namespace
