// Support of the profile import tests: a session over the test instance
// with every cache read, profiles read from text by code 4, and what the
// instance's directories, registry and parameters hold afterwards.
#pragma once

#include <stdlib.h>

#include <string>
#include <vector>

#include "CfgProfileTesting.h"
#include "ScratchFolder.h"
#include "cfgcalls.h"

namespace cfgatest {

using Lines = std::vector<std::string>;

class CfgImportTest : public CfgaTest {
protected:
    void SetUp() override {
        CfgaTest::SetUp();
        kvtcfgtest::odbcKindsFolder();
        setenv("KVT_ODBC_DRIVER", kvtcfgtest::testDriver(), 1);
        unsetenv("KVTCLIINIPATH");
        setenv("KVT_USER_CLI_INI", scratch_.file("user.kvtcli.ini").c_str(), 1);
        startSession();
        // The ODBC folder is the process's: sources of earlier tests go.
        ASSERT_EQ(call(117).rc, 0);
        ASSERT_EQ(call(118).rc, 0);
        ASSERT_EQ(call(60).rc, 0);
    }
    void TearDown() override {
        unsetenv("KVT_USER_CLI_INI");
        unsetenv("KVT_ODBC_DRIVER");
        CfgaTest::TearDown();
    }

    void readProfile(const Lines& lines) {
        const std::string path = scratch_.file("import.spf");
        writeProfile(path, lines);
        cfgProfile profile;
        profile.setName(path.c_str());
        ASSERT_EQ(call(4, &profile).rc, 0);
    }

    static std::vector<cfgNode> storedNodes(int kind = CFG_NODE_DIRECTORY) {
        cfgList<cfgNode>* list = nullptr;
        sqlca ca{};
        cfgReadNodeDirectory(kind, &list, &ca);
        OwnedList<cfgNode> held(list);
        std::vector<cfgNode> nodes;
        for (cfgNode* n = list ? list->first() : nullptr; n; n = list->next()) nodes.push_back(*n);
        return nodes;
    }
    static const cfgNode* named(const std::vector<cfgNode>& nodes, const char* name) {
        for (const cfgNode& n : nodes)
            if (std::string(n.name) == name) return &n;
        return nullptr;
    }
    // The nodes of `after` whose names `before` lacks.
    static std::vector<cfgNode> added(const std::vector<cfgNode>& before, const std::vector<cfgNode>& after) {
        std::vector<cfgNode> result;
        for (const cfgNode& n : after)
            if (!named(before, n.name)) result.push_back(n);
        return result;
    }
    static std::vector<cfgDB> storedDatabases() {
        cfgList<cfgDB>* list = nullptr;
        sqlca ca{};
        cfgReadDbDirectory(nullptr, &list, 1, &ca);
        OwnedList<cfgDB> held(list);
        std::vector<cfgDB> dbs;
        for (cfgDB* d = list ? list->first() : nullptr; d; d = list->next()) dbs.push_back(*d);
        return dbs;
    }
    static cfgDB storedDatabase(const char* alias) {
        for (const cfgDB& d : storedDatabases())
            if (std::string(d.name) == alias) return d;
        return cfgDB{};
    }
    static std::vector<std::string> storedDcs() {
        cfgList<cfgDCS>* list = nullptr;
        sqlca ca{};
        cfgReadDcsDirectory(&list, &ca);
        OwnedList<cfgDCS> held(list);
        return namesOf(list);
    }
    // A variable's stored value in scope 7 or 8, "<none>" when unset.
    static std::string storedVariable(int scope, const char* name) {
        cfgList<cfgReg>* list = nullptr;
        sqlca ca{};
        cfgReadRegistryList(scope == CFG_REG_GLOBAL ? CFG_GLOBAL_PROFILE : nullptr, &list, &ca);
        OwnedList<cfgReg> held(list);
        for (cfgReg* r = list ? list->first() : nullptr; r; r = list->next())
            if (std::string(r->name) == name) return r->value;
        return "<none>";
    }
    static std::string storedParameter(const char* name) {
        cfgList<cfgDBMCFG>* list = nullptr;
        sqlca ca{};
        cfgReadDbmDirectory(CFG_READ_VALUES, &list, &ca);
        OwnedList<cfgDBMCFG> held(list);
        for (cfgDBMCFG* p = list ? list->first() : nullptr; p; p = list->next())
            if (std::string(p->name.text()) == name) return p->value.text();
        return "<none>";
    }
    // The import's warning: its code and the count of failed steps.
    static testing::AssertionResult warnedWith(const Reply& reply, int failed, const char* tag) {
        if (failed == 0 && reply.rc == 0) return testing::AssertionSuccess();
        if (reply.rc == CFGICA_RC_IMPORT_INCOMPLETE &&
            lastStatusIs(CFGICA_RC_IMPORT_INCOMPLETE, tag, {std::to_string(failed)}))
            return testing::AssertionSuccess();
        const sqlca ca = cfga::lastCallStatusForTests();
        return testing::AssertionFailure() << "answered " << reply.rc << " with \"" << tokensOf(ca)
                                           << "\"; wanted " << failed << " failed steps";
    }

    zqtest::ScratchFolder scratch_{"cfgaimport"};
};

}  // namespace cfgatest
