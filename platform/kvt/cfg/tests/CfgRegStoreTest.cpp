// The profile registry through the configuration class library: the
// instance, global and user scopes kept apart, deletes of names that are
// not set, names and values refused before anything is written, the lists
// of a profile and of the variable names, and the layer's reads after the
// cache is cleared.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "CfgTesting.h"
#include "kvtnumbers.h"
#include "sqloenv.h"

namespace {

using namespace kvtcfgtest;

constexpr const char* kVariable = "KVT_CLP_OPTIONS";

// A file that does not exist reads as an empty string, because the failed stream gives no
// characters.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CfgRegStore : public testing::Test {
protected:
    // The variable is removed from the process environment, so a value set there cannot stand in
    // for one from the registry. The cache is cleared afterwards so that values read in one test
    // do not reach the next.
    void SetUp() override { unsetenv(kVariable); }
    void TearDown() override { cfgClearRegistryCache(); }

    static int32_t write(int scope, int action, const char* name, const char* value) {
        return answerOf([&](sqlca* ca) { return cfgWriteRegistry(scope, action, name, value, ca); }).rc;
    }
    // Collects a profile into a map, so the comparisons do not depend on the order of the list. A
    // null name asks for the current instance's profile.
    static std::map<std::string, std::string> profile(const char* name) {
        cfgList<cfgReg>* list = nullptr;
        EXPECT_EQ(answerOf([&](sqlca* ca) { return cfgReadRegistryList(name, &list, ca); }).rc, 0);
        ListHolder<cfgReg> held(list);
        std::map<std::string, std::string> values;
        if (list)
            for (cfgReg* variable = list->first(); variable; variable = list->next())
                values[variable->name] = variable->value;
        return values;
    }
    std::string globalFile() const { return m_instance.root() + "/global.env"; }

    CfgInstance m_instance;
};

TEST_F(CfgRegStore, TheScopesAreKeptApart) {
    // One name in the three scopes, a value of each; every scope's file
    // holds its own.
    struct Scope {
        int scope;
        const char* value;
        std::string file;
    };
    const Scope scopes[] = {
        {CFG_REG_INSTANCE, "-instance", m_instance.layout().folder() + "/cfg/profile.env"},
        {CFG_REG_GLOBAL, "-global", globalFile()},
        {CFG_REG_USER, "-user", m_instance.home() + "/.kvtprofile.env"},
    };
    // The three writes are all done before the files are compared, so a write that also touched
    // another scope's file would show.
    for (const Scope& s : scopes) ASSERT_EQ(write(s.scope, CFG_REG_SET, kVariable, s.value), 0);
    for (const Scope& s : scopes) EXPECT_EQ(contentOf(s.file), std::string(kVariable) + "=" + s.value + "\n");
    using Values = std::map<std::string, std::string>;
    // Null and the instance's own name "KVTT" must give the same profile.
    EXPECT_EQ(profile(nullptr), (Values{{kVariable, "-instance"}}));
    EXPECT_EQ(profile("KVTT"), (Values{{kVariable, "-instance"}}));
    EXPECT_EQ(profile(CFG_GLOBAL_PROFILE), (Values{{kVariable, "-global"}}));

    // Deleting in one scope leaves the others; a second delete there finds
    // nothing, though the others still hold the name.
    for (size_t deleted = 0; deleted < std::size(scopes); ++deleted) {
        SCOPED_TRACE(scopes[deleted].value);
        ASSERT_EQ(write(scopes[deleted].scope, CFG_REG_DELETE, kVariable, nullptr), 0);
        EXPECT_EQ(write(scopes[deleted].scope, CFG_REG_DELETE, kVariable, nullptr), SQLO_VALUE_NOT_FOUND);
        for (size_t other = deleted + 1; other < std::size(scopes); ++other)
            EXPECT_EQ(contentOf(scopes[other].file), std::string(kVariable) + "=" + scopes[other].value + "\n");
    }
    EXPECT_TRUE(profile(nullptr).empty());
    EXPECT_TRUE(profile(CFG_GLOBAL_PROFILE).empty());

    cfgList<cfgReg>* list = nullptr;
    // An unknown profile name is an error and leaves the list pointer null, unlike a known but
    // empty profile, which succeeds.
    Answer answer = answerOf([&](sqlca* ca) { return cfgReadRegistryList("NOPE", &list, ca); });
    EXPECT_EQ(answer.rc, -1393);
    EXPECT_EQ(list, nullptr);
}

TEST_F(CfgRegStore, DeletingANameThatIsNotSetAnswersValueNotFound) {
    for (int scope : {CFG_REG_INSTANCE, CFG_REG_GLOBAL, CFG_REG_USER}) {
        SCOPED_TRACE(scope);
        Answer answer =
            answerOf([&](sqlca* ca) { return cfgWriteRegistry(scope, CFG_REG_DELETE, kVariable, nullptr, ca); });
        // The code has its top bit set, so it is negative as an int32_t. The cast allows a
        // comparison with the unsigned hexadecimal constant.
        EXPECT_EQ(static_cast<uint32_t>(answer.rc), 0x870F0104u);
        EXPECT_LT(answer.ca.sqlcode, 0);
    }
}

TEST_F(CfgRegStore, NamesAndValuesThatWouldBreakTheFileAreRefusedBeforeAnythingIsWritten) {
    ASSERT_EQ(write(CFG_REG_GLOBAL, CFG_REG_SET, kVariable, "-kept"), 0);
    // The file is given content first, so the comparison at the end can show that the refused
    // calls neither added to it nor changed it.
    const std::string before = contentOf(globalFile());
    struct Case {
        const char* what;
        int scope;
        int action;
        const char* name;
        const char* value;
        const char* field;
    };
    const std::string longValue(300, 'v');
    // The file keeps one NAME=value per line, so a '=' in a name or a line end in either would
    // change its structure: "x\nKVTCOMM=NONE" would set a second variable. Each case has one wrong
    // argument, and field is the name the error must report for it.
    const Case cases[] = {
        {"a name with '='", CFG_REG_GLOBAL, CFG_REG_SET, "A=B", "1", "name"},
        {"a name with a line end", CFG_REG_GLOBAL, CFG_REG_SET, "A\nB", "1", "name"},
        {"an empty name", CFG_REG_GLOBAL, CFG_REG_SET, "", "1", "name"},
        {"a value with a line end", CFG_REG_GLOBAL, CFG_REG_SET, kVariable, "x\nKVTCOMM=NONE", "value"},
        {"a value too long", CFG_REG_GLOBAL, CFG_REG_SET, kVariable, longValue.c_str(), "value"},
        {"no value to set", CFG_REG_GLOBAL, CFG_REG_SET, kVariable, nullptr, "value"},
        {"an unknown scope", 5, CFG_REG_SET, kVariable, "1", "scope"},
        {"an unknown action", CFG_REG_GLOBAL, 2, kVariable, "1", "action"},
        {"a delete of a name with a line end", CFG_REG_GLOBAL, CFG_REG_DELETE, "KVT\r", nullptr, "name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer answer = answerOf([&](sqlca* ca) { return cfgWriteRegistry(c.scope, c.action, c.name, c.value, ca); });
        EXPECT_EQ(answer.rc, -2032);
        // sqlerrmc is not ended by a zero byte. Its length is in sqlerrml, so the text is built
        // from both.
        EXPECT_EQ(std::string(answer.ca.sqlerrmc, answer.ca.sqlerrml), c.field);
    }
    EXPECT_EQ(contentOf(globalFile()), before);
}

TEST_F(CfgRegStore, TheLayerReadsAWriteOnceTheCacheIsCleared) {
    const char* value = nullptr;
    // A variable that is not set is no error: the call answers 0 and gives a null value. This read
    // comes before the write so that an earlier answer may already be in the cache.
    ASSERT_EQ(sqloGetEnvInternal(SQLO_ENV_CLP_OPTIONS, &value), 0);
    EXPECT_EQ(value, nullptr);
    ASSERT_EQ(write(CFG_REG_INSTANCE, CFG_REG_SET, kVariable, "-written"), 0);
    // Writing does not by itself promise that the layer sees the new value. The cache is cleared
    // between the write and the next read.
    cfgClearRegistryCache();
    ASSERT_EQ(sqloGetEnvInternal(SQLO_ENV_CLP_OPTIONS, &value), 0);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "-written");
}

TEST_F(CfgRegStore, TheVariableNamesAreThoseTheEngineReads) {
    cfgList<cfgString>* names = nullptr;
    ASSERT_EQ(answerOf([&](sqlca* ca) { return cfgReadRegVarList(&names, ca); }).rc, 0);
    ListHolder<cfgString> held(names);
    bool found = false;
    for (cfgString* name = names->first(); name; name = names->next()) found |= std::string(name->text()) == kVariable;
    EXPECT_TRUE(found);
    // The exact number is left open, so new variables can be added without changing this test.
    EXPECT_GT(names->count, 10);
}

}  // namespace
