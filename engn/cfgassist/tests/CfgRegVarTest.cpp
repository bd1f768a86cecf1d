// The profile registry variables through cfgica: the scopes' lists (197,
// 198, 66 to 68), set (69), change (70), delete (127 to 129, 144, 145) and
// the names the engine knows (111), on the test instance's registry files,
// in remote mode through the recording client and in system-only mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CfgaTesting.h"
#include "cfgcalls.h"
#include "kvtnumbers.h"

namespace {

using cfgatest::call;
using cfgatest::OwnedList;
using cfgatest::RecordingClient;
using cfgatest::session;

// "NAME=value" of each element, in order; empty for no list.
std::vector<std::string> entriesOf(cfgList<cfgReg>* list) {
    std::vector<std::string> entries;
    for (cfgReg* r = list ? list->first() : nullptr; r; r = list->next())
        entries.push_back(std::string(r->name) + "=" + r->value);
    return entries;
}

// What the registry holds in the instance's (7) or the global (8) profile.
std::vector<std::string> stored(int scope) {
    cfgList<cfgReg>* list = nullptr;
    sqlca ca{};
    EXPECT_EQ(cfgReadRegistryList(scope == 8 ? CFG_GLOBAL_PROFILE : nullptr, &list, &ca), 0);
    OwnedList<cfgReg> held(list);
    return entriesOf(list);
}

void store(int scope, const char* name, const char* value) {
    sqlca ca{};
    ASSERT_EQ(cfgWriteRegistry(scope, CFG_REG_SET, name, value, &ca), 0);
}

cfgRegVarRequest variable(const char* name, const char* value, int32_t scope) {
    cfgRegVarRequest request{};
    std::strcpy(request.name, name);
    std::strcpy(request.value, value);
    request.scope = scope;
    return request;
}

// The copy out of a scope's list (66 scope 9, 67 scope 7, 68 scope 8).
std::vector<std::string> copied(int code) {
    cfgList<cfgReg>* copy = reinterpret_cast<cfgList<cfgReg>*>(1);
    EXPECT_EQ(call(code, &copy).rc, 0);
    if (copy == reinterpret_cast<cfgList<cfgReg>*>(1)) return {"<not written>"};
    OwnedList<cfgReg> held(copy);
    return entriesOf(copy);
}

class CfgRegVar : public cfgatest::CfgaTest {};

TEST_F(CfgRegVar, EachScopeLoadsItsOwnVariablesAndCopiesOutNullWhenEmpty) {
    store(7, "KVT_ONE", "instance");
    store(8, "KVT_ONE", "global");
    store(8, "KVT_TWO", "2");
    startSession();
    EXPECT_EQ(copied(66), std::vector<std::string>{});  // nothing set in scope 9: null
    ASSERT_EQ(call(197).rc, 0);
    ASSERT_EQ(call(198).rc, 0);
    EXPECT_EQ(copied(67), (std::vector<std::string>{"KVT_ONE=instance"}));
    EXPECT_EQ(copied(68), (std::vector<std::string>{"KVT_ONE=global", "KVT_TWO=2"}));
    // A copy is the caller's: the cache keeps its elements.
    EXPECT_EQ(entriesOf(session().globalRegList), (std::vector<std::string>{"KVT_ONE=global", "KVT_TWO=2"}));

    cfgList<cfgString>* names = nullptr;
    ASSERT_EQ(call(111, &names).rc, 0);
    OwnedList<cfgString> held(names);
    bool comm = false;
    for (cfgString* name = names ? names->first() : nullptr; name; name = names->next())
        comm = comm || std::string(name->text()) == "KVT_LOCAL_INSTANCE";
    EXPECT_TRUE(comm);
}

// The registry keeps names as written (another case is another variable);
// the session's lists compare them without regard to case.
TEST_F(CfgRegVar, ASetReplacesTheCachedNameInAnyCaseAndMovesItToTheEnd) {
    store(7, "KVT_A", "1");
    store(7, "KVT_B", "2");
    startSession();
    ASSERT_EQ(call(197).rc, 0);
    cfgRegVarRequest request = variable("kvt_a", "10", 7);
    ASSERT_EQ(call(69, &request).rc, 0);
    EXPECT_EQ(entriesOf(session().instanceRegList), (std::vector<std::string>{"KVT_B=2", "kvt_a=10"}));
    EXPECT_EQ(stored(7), (std::vector<std::string>{"KVT_A=1", "KVT_B=2", "kvt_a=10"}));
    // Scope 9 gets its list with its first variable.
    cfgRegVarRequest user = variable("KVT_USERVAR", "u", 9);
    ASSERT_EQ(call(69, &user).rc, 0);
    EXPECT_EQ(copied(66), (std::vector<std::string>{"KVT_USERVAR=u"}));
    // A write that the registry refuses is -3021 with its code in the sqlca.
    cfgRegVarRequest refused = variable("BAD=NAME", "x", 7);
    EXPECT_EQ(call(69, &refused).rc, CFGICA_RC_REGISTRY);
    EXPECT_EQ(cfga::lastCallStatusForTests().sqlcode, -2032);
    EXPECT_EQ(entriesOf(session().instanceRegList), (std::vector<std::string>{"KVT_B=2", "kvt_a=10"}));
}

TEST_F(CfgRegVar, ADeleteIsWrittenFirstAndThenNeedsTheScopesList) {
    store(7, "KVT_KEEP", "k");
    store(7, "KVT_GONE", "g");
    store(8, "KVT_GLOBAL", "x");
    startSession();
    ASSERT_EQ(call(197).rc, 0);
    // Not cached in scope 7: deleted in the registry, the list as it was.
    store(7, "KVT_LATE", "l");
    char late[] = "KVT_LATE";
    ASSERT_EQ(call(128, late).rc, 0);
    EXPECT_EQ(stored(7), (std::vector<std::string>{"KVT_KEEP=k", "KVT_GONE=g"}));
    char gone[] = "KVT_GONE";
    ASSERT_EQ(call(128, gone).rc, 0);
    EXPECT_EQ(entriesOf(session().instanceRegList), (std::vector<std::string>{"KVT_KEEP=k"}));
    // Scope 8 was never loaded: the registry change is made, the answer -3000 (73).
    char global[] = "KVT_GLOBAL";
    EXPECT_EQ(call(127, global).rc, CFGICA_RC_INTERNAL);
    EXPECT_TRUE(cfgatest::lastStatusIs(CFGICA_RC_INTERNAL, "cfgdRegV", {"73"}));
    EXPECT_TRUE(stored(8).empty());
    // A variable that is not set: the registry's refusal, as -3021.
    EXPECT_EQ(call(128, gone).rc, CFGICA_RC_REGISTRY);
    EXPECT_LT(cfga::lastCallStatusForTests().sqlcode, 0);
}

TEST_F(CfgRegVar, AChangeDeletesTheOldNameAndSetsTheNewOneAtTheEnd) {
    store(7, "KVT_OLD", "1");
    store(7, "KVT_OTHER", "2");
    startSession();
    ASSERT_EQ(call(197).rc, 0);
    cfgRegVarRename rename{"KVT_OLD", variable("KVT_NEW", "3", 7)};
    ASSERT_EQ(call(70, &rename).rc, 0);
    EXPECT_EQ(stored(7), (std::vector<std::string>{"KVT_OTHER=2", "KVT_NEW=3"}));
    EXPECT_EQ(entriesOf(session().instanceRegList), (std::vector<std::string>{"KVT_OTHER=2", "KVT_NEW=3"}));
    // An old name not set in the registry is no failure; one in another
    // case than the cache's stays cached (the registry holds no such name).
    cfgRegVarRename unset{"kvt_other", variable("KVT_FOURTH", "4", 7)};
    ASSERT_EQ(call(70, &unset).rc, 0);
    EXPECT_EQ(stored(7), (std::vector<std::string>{"KVT_OTHER=2", "KVT_NEW=3", "KVT_FOURTH=4"}));
    EXPECT_EQ(entriesOf(session().instanceRegList),
              (std::vector<std::string>{"KVT_OTHER=2", "KVT_NEW=3", "KVT_FOURTH=4"}));
    cfgRegVarRename missing{"KVT_NEVER", variable("KVT_FIFTH", "5", 7)};
    EXPECT_EQ(call(70, &missing).rc, 0);
}

TEST_F(CfgRegVar, AChangeWhoseNewVariableCannotBeWrittenLeavesTheOldOne) {
    store(7, "KVT_OLD", "old-value");
    store(8, "KVT_GOLD", "global-value");
    // Each file keeps a variable after the delete, so that the delete writes.
    store(7, "KVT_KEEPER", "k");
    store(8, "KVT_KEEPER", "k");
    startSession();
    ASSERT_EQ(call(197).rc, 0);
    ASSERT_EQ(call(198).rc, 0);
    struct Case {
        const char* name;
        int scope;
        const char* oldName;
        bool uncache;  // the old variable is not in the session's list
        const char* kept;
    };
    const Case cases[] = {
        {"cached", 7, "KVT_OLD", false, "KVT_OLD=old-value"},
        {"not cached, from the registry", 8, "KVT_GOLD", true, "KVT_GOLD=global-value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cfgList<cfgReg>* list = c.scope == 7 ? session().instanceRegList : session().globalRegList;
        if (c.uncache)
            while (list->first()) list->removeCurrent();
        const std::vector<std::string> cachedBefore = entriesOf(list);
        cfgRegVarRename rename{c.oldName, variable("KVT_NEWNAME", "new", c.scope)};
        // The delete of the old name writes once; the new name's write fails.
        kvtFaultFailWrite(2, KVT_FAULT_WRITE_EIO);
        EXPECT_EQ(call(70, &rename).rc, CFGICA_RC_REGISTRY);
        kvtFaultReset();
        EXPECT_EQ(stored(c.scope), (std::vector<std::string>{"KVT_KEEPER=k", c.kept}));
        EXPECT_EQ(entriesOf(list), cachedBefore);
        EXPECT_NE(cfga::lastCallStatusForTests().sqlcode, 0);
    }
}

TEST_F(CfgRegVar, DeletingEveryCachedVariableStopsAtTheFirstFailedWrite) {
    store(7, "KVT_X", "1");
    store(7, "KVT_Y", "2");
    store(7, "KVT_Z", "3");
    startSession();
    ASSERT_EQ(call(197).rc, 0);
    kvtFaultFailWrite(2, KVT_FAULT_WRITE_EIO);
    EXPECT_EQ(call(144).rc, CFGICA_RC_REGISTRY);
    kvtFaultReset();
    EXPECT_EQ(stored(7), (std::vector<std::string>{"KVT_Y=2", "KVT_Z=3"}));
    EXPECT_EQ(entriesOf(session().instanceRegList), (std::vector<std::string>{"KVT_Y=2", "KVT_Z=3"}));
    ASSERT_EQ(call(144).rc, 0);
    EXPECT_TRUE(stored(7).empty());
    EXPECT_EQ(session().instanceRegList->count, 0);
    // Scope 8 was never loaded: nothing happens.
    store(8, "KVT_G", "g");
    EXPECT_EQ(call(145).rc, 0);
    EXPECT_EQ(stored(8), (std::vector<std::string>{"KVT_G=g"}));
}

TEST_F(CfgRegVar, RemotelyEachRequestGoesWithItsScopesCode) {
    startSession(76);
    RecordingClient& client = RecordingClient::instance();
    // An empty answer leaves an empty list.
    client.script({.fill = [](void* data) { *static_cast<cfgList<cfgReg>**>(data) = cfgList<cfgReg>::create(); }});
    ASSERT_EQ(call(197).rc, 0);
    ASSERT_NE(session().instanceRegList, nullptr);
    EXPECT_EQ(session().instanceRegList->count, 0);
    client.script({.fill = [](void* data) {
        auto* list = cfgList<cfgReg>::create();
        list->append()->setName("KVT_R");
        *static_cast<cfgList<cfgReg>**>(data) = list;
    }});
    ASSERT_EQ(call(198).rc, 0);

    cfgRegVarRequest set = variable("KVT_S", "s", 7);
    ASSERT_EQ(call(69, &set).rc, 0);
    std::string deleted, renamed;
    client.script({.fill = [&](void* data) { deleted = static_cast<const char*>(data); }});
    client.script({.fill = [&](void* data) { renamed = static_cast<cfgRegVarRequest*>(data)->name; }});
    cfgRegVarRename rename{"KVT_R", variable("KVT_T", "t", 8)};
    ASSERT_EQ(call(70, &rename).rc, 0);
    EXPECT_EQ(deleted, "KVT_R");
    EXPECT_EQ(renamed, "KVT_T");
    EXPECT_EQ(entriesOf(session().globalRegList), (std::vector<std::string>{"KVT_T=t"}));
    char name[] = "KVT_S";
    ASSERT_EQ(call(128, name).rc, 0);
    EXPECT_EQ(call(145).rc, 0);
    // A failed forward changes no list.
    cfgRegVarRequest failing = variable("KVT_U", "u", 7);
    client.script({.rc = -1, .sqlcode = -1});
    EXPECT_EQ(call(69, &failing).rc, -1);
    EXPECT_TRUE(entriesOf(session().instanceRegList).empty());
    std::vector<int> tasks;
    for (const cfgatest::ForwardedCall& forwarded : client.calls()) tasks.push_back(forwarded.task);
    EXPECT_EQ(tasks, (std::vector<int>{197, 198, 69, 127, 69, 128, 145, 69}));
    EXPECT_EQ(client.calls()[2].data, &set);
    EXPECT_TRUE(entriesOf(session().globalRegList).empty());
}

TEST_F(CfgRegVar, InSystemOnlyModeOnlyTheListsChange) {
    store(7, "KVT_STAYS", "1");
    startSession(65);
    ASSERT_EQ(call(197).rc, 0);
    EXPECT_EQ(session().instanceRegList->count, 0);
    cfgRegVarRequest set = variable("KVT_CACHED", "c", 7);
    ASSERT_EQ(call(69, &set).rc, 0);
    EXPECT_EQ(entriesOf(session().instanceRegList), (std::vector<std::string>{"KVT_CACHED=c"}));
    ASSERT_EQ(call(144).rc, 0);
    EXPECT_EQ(session().instanceRegList->count, 0);
    EXPECT_EQ(stored(7), (std::vector<std::string>{"KVT_STAYS=1"}));
    EXPECT_TRUE(RecordingClient::instance().calls().empty());
}

}  // namespace
