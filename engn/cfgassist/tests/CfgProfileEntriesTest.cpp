// The entries built from sections of the session's profile: database and
// DCS entries from "DB" sections, CLI and ODBC data sources from
// "CLI_ODBC" sections; and the names generated for new entries.
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CfgaTesting.h"
#include "cfgaentries.h"
#include "cfgprofile.h"
#include "kvtclock.h"

namespace {

using cfgatest::session;

constexpr const char* kSections = R"([FILE_DESCRIPTION]
FILE_CONTENT=%CONTENT%
[DB>NODE1:SAMPLE]
NodeName=SRVNODE
DBName=SAMPDB
Dir_entry_type=remote
Drive=/data
TargetDatabase=TARGETDB
Comment=the sample
Authentication=SERVER_ENCRYPT
PrincipalName=svc@example
ApplicationRequestor=AR1
ARParameters=one,two
[DB>NODE2]
DBName=TWO
[CLI_ODBC>SAMPLE]
DataSourceName=SAMPLE
DataSourceType=user
ODBCParameters=Yes
TXNISOLATION=2
dbalias=OWN
CurrentSchema=APP
[CLI_ODBC>BARE]
DataSourceName=BARE
DATASOURCETYPE=System
odbcparameters=No
[CLI_ODBC>NOTYPE]
DataSourceName=NOTYPE
)";

class CfgProfileEntries : public cfgatest::CfgaTest {
protected:
    // The session's profile: the sections above, of type 1 (an export of
    // this library) or 2.
    void useProfile(int type) {
        std::string text = kSections;
        text.replace(text.find("%CONTENT%"), 9, type == 1 ? CFG_EXPORT_CONTENT : "another tool's");
        const std::string path = scratch_.file("entries.prf");
        std::ofstream(path) << text;
        delete session().profile;
        session().profile = new cfgIProfile;
        ASSERT_EQ(session().profile->setName(path.c_str()), 0);
        sqlca ca{};
        ASSERT_EQ(session().profile->ini.readFile(path.c_str(), &ca), 0);
        session().profile->fillItems();
        ASSERT_EQ(session().profile->type, type);
    }
    sqlca ca_{};
    zqtest::ScratchFolder scratch_{"cfgaentries"};
};

TEST_F(CfgProfileEntries, ADatabaseEntryTakesItsNodeByTheProfileTypeAndTheServerProduct) {
    startSession(65);
    struct Case {
        int type;
        bool serverInstalled;
        const char* node;
    };
    for (const Case c : {Case{1, false, "NODE1"}, Case{1, true, "NODE1"}, Case{2, false, "NODE1"},
                         Case{2, true, "SRVNODE"}}) {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.serverInstalled ? " with" : " without") + " a server");
        useProfile(c.type);
        session().serverInstalled = c.serverInstalled ? 1 : 0;
        cfgDB entry;
        ASSERT_EQ(cfga::cfgfpDb(session(), "db>node1:sample", entry, ca_), 0);
        EXPECT_STREQ(entry.name, "SAMPLE");
        EXPECT_STREQ(entry.nodename, c.node);
        EXPECT_STREQ(entry.dbname, "SAMPDB");
        EXPECT_EQ(entry.type, '1');
        EXPECT_STREQ(entry.path, "/data");
        EXPECT_STREQ(entry.tdb, "TARGETDB");
        EXPECT_STREQ(entry.comment, "the sample");
        EXPECT_EQ(entry.authentication, 4);
        EXPECT_STREQ(entry.principalname, "svc@example");

        // Two parts: no alias; no "Authentication": 255; on a server of a
        // type-2 profile, no "NodeName": no node.
        cfgDB two;
        ASSERT_EQ(cfga::cfgfpDb(session(), "DB>NODE2", two, ca_), 0);
        EXPECT_STREQ(two.name, "");
        EXPECT_STREQ(two.dbname, "TWO");
        EXPECT_EQ(two.authentication, 255);
        EXPECT_STREQ(two.nodename, c.type == 2 && c.serverInstalled ? "" : "NODE2");
    }
    // A profile of another type names no node; no profile or no section fills nothing.
    session().profile->type = 0;
    cfgDB other;
    ASSERT_EQ(cfga::cfgfpDb(session(), "DB>NODE2", other, ca_), 0);
    EXPECT_STREQ(other.nodename, "");
    EXPECT_STREQ(other.dbname, "TWO");
    cfgDB untouched;
    EXPECT_EQ(cfga::cfgfpDb(session(), "DB>NONE", untouched, ca_), 0);
    EXPECT_EQ(untouched.authentication, 10);
    delete session().profile;
    session().profile = nullptr;
    EXPECT_EQ(cfga::cfgfpDb(session(), "DB>NODE2", untouched, ca_), 0);
    EXPECT_STREQ(untouched.dbname, "");
}

TEST_F(CfgProfileEntries, ADcsEntryTakesItsFourKeys) {
    startSession(65);
    useProfile(1);
    cfgDCS entry;
    ASSERT_EQ(cfga::cfgfpDcs(session(), "DB>NODE1:SAMPLE", entry, ca_), 0);
    EXPECT_STREQ(entry.name, "SAMPDB");
    EXPECT_STREQ(entry.tdb, "TARGETDB");
    EXPECT_STREQ(entry.ar, "AR1");
    EXPECT_STREQ(entry.parm, "one,two");
    EXPECT_EQ(entry.structId, SQLE_DCS_STRUCT_ID);
    EXPECT_EQ(cfga::cfgfpDcs(session(), static_cast<const cfgGroup*>(nullptr), entry, ca_), 0);
}

TEST_F(CfgProfileEntries, ACliDataSourceTakesEveryKeywordButTheSectionsOwnThenItsAlias) {
    startSession(65);
    useProfile(1);
    using Parms = std::vector<std::pair<std::string, std::string>>;
    auto parmsOf = [](const cfgCliDsn& dsn) {
        Parms parms;
        for (cfgINIparam* p = dsn.params->first(); p; p = dsn.params->next()) parms.emplace_back(p->name, p->value);
        return parms;
    };
    struct Case {
        const char* section;
        const char* name;
        int32_t kind;
        Parms parms;
    };
    const Case cases[] = {
        {"CLI_ODBC>SAMPLE", "SAMPLE", CFG_CLI_ODBC_USER,
         {{"TXNISOLATION", "2"}, {"dbalias", "OWN"}, {"CurrentSchema", "APP"}, {"DBALIAS", "SAMPLE"}}},
        {"CLI_ODBC>BARE", "BARE", CFG_CLI_ODBC_SYSTEM, {{"DBALIAS", "BARE"}}},
        // Without "DataSourceType" the kind stays as it was.
        {"CLI_ODBC>NOTYPE", "NOTYPE", 7, {{"DBALIAS", "NOTYPE"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        cfgCliDsn dsn;
        dsn.kind = 7;
        ASSERT_EQ(cfga::cfgfpCli(session(), c.section, dsn, ca_), 0);
        EXPECT_STREQ(dsn.name, c.name);
        EXPECT_EQ(dsn.kind, c.kind);
        EXPECT_EQ(parmsOf(dsn), c.parms);

        cfgODBC source;
        int32_t kind = 7;
        ASSERT_EQ(cfga::cfgfpOdbc(session(), c.section, source, kind, ca_), 0);
        EXPECT_STREQ(source.name, c.name);
        EXPECT_EQ(kind, c.kind);
    }
}

TEST_F(CfgProfileEntries, UniqueNamesAreThePrefixAndUpToFiveHexDigitsNewAtEveryDraw) {
    struct Case {
        const char* prefix;
        const char* kept;
    };
    for (const Case c : {Case{"DCS", "DCS"}, Case{"NODEPREFIX", "NOD"}, Case{"D", "D"}, Case{"", ""}}) {
        SCOPED_TRACE(c.prefix);
        cfgString* name = cfga::cfgUniqueName(c.prefix);
        ASSERT_NE(name, nullptr);
        const std::string text = name->text();
        delete name;
        const size_t kept = std::strlen(c.kept);
        EXPECT_EQ(text.substr(0, kept), c.kept);
        EXPECT_GE(text.size(), kept + 1);
        EXPECT_LE(text.size(), kept + 5);
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF", kept), std::string::npos) << text;
        if (text.size() > kept + 1) {
            EXPECT_NE(text[kept], '0') << text;  // no leading zeros
        }
    }
    // Within one tick of the clock every draw is new.
    kvtClockUseManual(1'700'000'000'000'000LL + 0x12345);
    std::set<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        cfgString* name = cfga::cfgUniqueName("DBA");
        ASSERT_NE(name, nullptr);
        names.insert(name->text());
        delete name;
    }
    EXPECT_EQ(names.size(), 1000u);
    // Memory that runs out gives no name.
    kvtFaultFailAllocation(1, nullptr, 0);
    EXPECT_EQ(cfga::cfgUniqueName("DBA"), nullptr);
}

}  // namespace
