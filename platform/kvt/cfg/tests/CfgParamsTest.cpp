// The configuration parameters: a database-manager parameter written by
// one process and read by another, values and names the table refuses
// with the file left as it was, the defaults and the reset, a database's
// configuration reached through its alias, and what the table tells of a
// parameter.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "CfgTesting.h"
#include "cfgfile.h"
#include "dirstore.h"

namespace {

using namespace kvtcfgtest;

// Writes parameters through the cfg calls and checks them by a second route: another process, the
// bytes of the file, or a ConfigBlock read directly from disk. The helpers turn a parameter list
// into a map from name to value, so that a test can ask for one parameter and ignore the rest.
// Manager parameters belong to the instance, while those of a database are found through its
// alias, which makeDatabase must catalogue first. This function reads a file byte for byte and
// gives an empty text if it cannot be opened.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Works for manager and database lists alike, as both kinds of element have a name and a value.
// The texts are copied, so the map outlives the list.
template <class Parm>
std::map<std::string, std::string> valuesOf(cfgList<Parm>* list) {
    std::map<std::string, std::string> values;
    for (Parm* parm = list->first(); parm; parm = list->next()) values[parm->name.text()] = parm->value.text();
    return values;
}

// Gives an empty map when the read fails. Callers index the result directly, and a name that is
// not in it then reads as an empty text.
std::map<std::string, std::string> managerValues(int kind) {
    cfgList<cfgDBMCFG>* list = nullptr;
    EXPECT_EQ(answerOf([&](sqlca* ca) { return cfgReadDbmDirectory(kind, &list, ca); }).rc, 0);
    ListHolder<cfgDBMCFG> held(list);
    return list ? valuesOf(list) : std::map<std::string, std::string>{};
}

// Only fills the object. An unknown name or a bad value is accepted here and refused later by the
// write, which is what lets the tests build such parameters.
template <class Parm>
Parm parameter(const char* name, const char* value) {
    Parm parm;
    parm.setName(name);
    parm.setValue(value);
    return parm;
}

class CfgParams : public testing::Test {
protected:
    CfgInstance m_instance;
    const kvt::inst::InstanceLayout& layout() const { return m_instance.layout(); }

    // The database SALES of this instance, catalogued as the engine keeps it:
    // its folder, its entry in the local database directory and its alias.
    void makeDatabase() {
        // The same pair 0, 1 is given to dbCfg when the test looks for the file, so both must
        // change together.
        ASSERT_EQ(kvt::inst::createDatabaseFolder(layout(), 0, 1), 0);
        ASSERT_EQ(kvt::inst::addEntry(layout().localDatabaseDirectoryFile(0), kvt::inst::DirectoryKind::LocalDatabase,
                                      {{"alias", "SALES"}, {"database", "SALES"}, {"internalName", "DB00001"}}),
                  0);
        cfgDB database;
        // The alias differs from the database's name on purpose: a call must go from SALESALI to
        // SALES and from there to the entry with DB00001, and cannot succeed by taking the alias
        // for the database.
        database.setName("SALESALI");
        database.setDbname("SALES");
        ASSERT_EQ(answerOf([&](sqlca* ca) { return database.catalog(ca); }).rc, 0);
    }
};

TEST_F(CfgParams, AParameterWrittenInOneProcessIsReadInAnother) {
    // The child writes and the parent reads, so the value can only arrive through the file and not
    // through memory that the library keeps.
    const int status = inChild([] {
        cfgDBMCFG parm = parameter<cfgDBMCFG>("DIAGPATH", "/var/diag");
        sqlca ca;
        return cfgWriteDbmParm(&parm, &ca) == 0 ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(managerValues(CFG_READ_VALUES)["DIAGPATH"], "/var/diag");
    EXPECT_EQ(managerValues(CFG_READ_ATTACHED)["DIAGPATH"], "/var/diag");
    // The defaults are a separate reading and do not show what was written.
    EXPECT_EQ(managerValues(CFG_READ_DEFAULTS)["DIAGPATH"], "");
    EXPECT_EQ(managerValues(CFG_READ_DEFAULTS)["DIAGLEVEL"], "3");
}

TEST_F(CfgParams, RefusedParametersLeaveTheFileAsItWas) {
    // Taken before any refused write. The whole content is compared at the end, so a rewrite that
    // changed only the layout of the file would show too.
    const std::string before = contentOf(layout().dbmCfg());
    struct Case {
        const char* name;
        const char* value;
        int32_t code;
    };
    // One case for each reason to refuse: an unknown name, a number above the maximum of 4, a word
    // where a number is needed, a parameter that users may not set, a line break that would add a
    // second line DIAGLEVEL=0 to the file, and a name that only the database's table has.
    const Case cases[] = {
        {"NOSUCHPARM", "1", SQLF_PARM_UNKNOWN},
        {"DIAGLEVEL", "9", SQLF_PARM_VALUE_NOT_VALID},
        {"DIAGLEVEL", "three", SQLF_PARM_VALUE_NOT_VALID},
        {"NODETYPE", "1", SQLF_PARM_READ_ONLY},
        {"DIAGPATH", "/one\nDIAGLEVEL=0", -2032},
        {"APPLHEAPSZ", "256", SQLF_PARM_UNKNOWN},  // a database parameter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        cfgDBMCFG parm = parameter<cfgDBMCFG>(c.name, c.value);
        Answer answer = answerOf([&](sqlca* ca) { return cfgWriteDbmParm(&parm, ca); });
        EXPECT_EQ(answer.rc, c.code);
        EXPECT_LT(answer.ca.sqlcode, 0);
    }
    EXPECT_EQ(contentOf(layout().dbmCfg()), before);
    cfgList<cfgDBMCFG>* list = nullptr;
    // 9 is not one of the readings, and a refused read must leave the caller's list pointer null.
    EXPECT_EQ(answerOf([&](sqlca* ca) { return cfgReadDbmDirectory(9, &list, ca); }).rc, -2032);
    EXPECT_EQ(list, nullptr);
}

TEST_F(CfgParams, AResetTakesUpdatableParametersBackToTheirDefaults) {
    // Both parameters are moved off their defaults first, as otherwise the reset would have
    // nothing to show.
    for (const auto& [name, value] : {std::pair{"DIAGPATH", "/var/diag"}, std::pair{"DIAGLEVEL", "1"}}) {
        cfgDBMCFG parm = parameter<cfgDBMCFG>(name, value);
        ASSERT_EQ(answerOf([&](sqlca* ca) { return cfgWriteDbmParm(&parm, ca); }).rc, 0);
    }
    // cfgWriteDbmParm refuses NODETYPE as read-only, so the value is put into the file one layer
    // below, by an update of the configuration block.
    ASSERT_EQ(kvt::inst::updateConfig(layout().dbmCfg(), kvt::inst::ConfigScope::DatabaseManager,
                                      [](kvt::inst::ConfigBlock& b) { return b.set("NODETYPE", "1", true); }),
              0);
    ASSERT_EQ(answerOf([](sqlca* ca) { return cfgResetDbmDirectory(ca); }).rc, 0);
    std::map<std::string, std::string> values = managerValues(CFG_READ_VALUES);
    EXPECT_EQ(values["DIAGPATH"], "");
    EXPECT_EQ(values["DIAGLEVEL"], "3");
    EXPECT_EQ(values["NODETYPE"], "1");  // the engine's own stays
}

TEST_F(CfgParams, TheDatabaseConfigurationIsReachedThroughItsAlias) {
    makeDatabase();
    cfgDBCCFG parm = parameter<cfgDBCCFG>("APPLHEAPSZ", "512");
    // Written with the alias in small letters and read further down in capitals: the case of an
    // alias does not matter.
    ASSERT_EQ(answerOf([&](sqlca* ca) { return cfgWriteDbcParm(&parm, "salesali", ca); }).rc, 0);
    // Read straight from the database's own file, which proves where the value landed. The read
    // through the alias alone would also pass if both calls used the same wrong file.
    kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
    ASSERT_EQ(kvt::inst::readConfig(layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database, block), 0);
    std::string value;
    ASSERT_EQ(block.get("APPLHEAPSZ", value), 0);
    EXPECT_EQ(value, "512");

    cfgList<cfgDBCCFG>* list = nullptr;
    ASSERT_EQ(answerOf([&](sqlca* ca) { return cfgReadDbcDirectory(CFG_READ_VALUES, "SALESALI", &list, ca); }).rc, 0);
    ListHolder<cfgDBCCFG> held(list);
    EXPECT_EQ(valuesOf(list)["APPLHEAPSZ"], "512");

    cfgList<cfgDBCCFG>* none = nullptr;
    Answer answer = answerOf([&](sqlca* ca) { return cfgReadDbcDirectory(CFG_READ_VALUES, "NOALIAS", &none, ca); });
    // An alias that is not catalogued has its own code, different from the -2032 that the remote
    // database gets below.
    EXPECT_EQ(answer.rc, -1013);
    EXPECT_EQ(none, nullptr);
    // A database at a node keeps its configuration there.
    cfgDB remote;
    remote.setName("REMOTE");
    remote.setDbname("REMOTE");
    remote.setType('1');
    // NODE1 is not catalogued in this test. The database entry is accepted all the same, and the
    // write is then refused.
    remote.setNodename("NODE1");
    ASSERT_EQ(answerOf([&](sqlca* ca) { return remote.catalog(ca); }).rc, 0);
    EXPECT_EQ(answerOf([&](sqlca* ca) { return cfgWriteDbcParm(&parm, "REMOTE", ca); }).rc, -2032);
}

TEST_F(CfgParams, TheTableTellsTokensTypesRangesAndDefaults) {
    // The lookup of a name ignores case, and a name outside the table gives -1 instead of a token.
    EXPECT_EQ(parameter<cfgDBMCFG>("diagpath", "").getToken(), kvt::inst::SQLF_KTN_DIAGPATH);
    EXPECT_EQ(parameter<cfgDBMCFG>("NOSUCHPARM", "").getToken(), -1);
    EXPECT_EQ(parameter<cfgDBCCFG>("APPLHEAPSZ", "").getToken(), kvt::inst::SQLF_DBTN_APPLHEAPSZ);

    cfgDBMinfo info;
    // The opposite way to getToken: from the token to the table's row. The range 0 to 4 read here
    // is the one that makes RefusedParametersLeaveTheFileAsItWas expect 9 to be refused.
    ASSERT_EQ(info.readDBMInfo(kvt::inst::SQLF_KTN_DIAGLEVEL), 0);
    EXPECT_STREQ(info.name, "DIAGLEVEL");
    EXPECT_STREQ(info.type, "U16");
    EXPECT_EQ(info.minimum, 0);
    EXPECT_EQ(info.maximum, 4);
    EXPECT_STREQ(info.defaultValue, "3");
    EXPECT_EQ(info.updatable, 1);
    EXPECT_GT(std::strlen(info.description), 0u);
    // No parameter has a negative token, so this is answered as an unknown parameter.
    EXPECT_EQ(info.readDBMInfo(-5), SQLF_PARM_UNKNOWN);
    cfgDBCinfo dbInfo;
    ASSERT_EQ(dbInfo.readDBInfo(kvt::inst::SQLF_DBTN_APPLHEAPSZ), 0);
    EXPECT_STREQ(dbInfo.defaultValue, "256");

    cfgList<cfgString>* valid = nullptr;
    ASSERT_EQ(answerOf([&](sqlca* ca) { return cfgbGetValidParmsList(&valid, ca); }).rc, 0);
    ListHolder<cfgString> held(valid);
    // The flags collect over the whole walk, so the position of a name in the list does not
    // matter.
    bool diagpath = false, nodetype = false;
    for (cfgString* name = valid->first(); name; name = valid->next()) {
        diagpath |= std::string(name->text()) == "DIAGPATH";
        nodetype |= std::string(name->text()) == "NODETYPE";
    }
    EXPECT_TRUE(diagpath);
    // The list holds what a user may set: NODETYPE is in the table but read-only, and so it is
    // left out.
    EXPECT_FALSE(nodetype);
}

}  // namespace
