// The configuration rows of the set-up program: the 124 rows of a new
// control database, and the upgrade of an older one's rows, over fixtures
// that lack or change each group of rows, compared row by row with the
// table of a new database.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AggreFunc.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "QmdDatabase.h"
#include "UDPGrouping.h"
#include "ZQConfiguration.h"
#include "ZQSocket.h"
#include "configurationrows.h"
#include "defaultconfiguration.h"
#include "enumTable.h"
#include "logdir.h"
#include "queries.h"
#include "zqcodes.h"

namespace {

using qmdtest::QmdDatabase;

// The returned std::string copies the characters while the converted temporary still lives, so no
// caller is left with a pointer into it.
std::string text(const ZQSTRING& s) { return s.toAscii().c_str(); }
// For an empty or all-blank string the search gives npos, and npos + 1 is 0, so the whole string
// is erased; "QMD  " is cut at index 3.
std::string trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }

// The table's rows by "component/name": "type|value_int|value_char|short_name".
using Rows = std::map<std::string, std::string>;

// Builds the same "component/name" form that rows() makes from the table's own columns, so that
// the two can be looked up in each other.
std::string key(const ConfigurationRow& row) {
    return text(ComponentEnumToString(row.component)) + "/" + row.name;
}
// The key of the vocabulary's row of that name (no name used here is in two components).
std::string key(const char* name) {
    // The first match wins, so a name must be in one component to be used here. TRACELVL is in
    // more than one: key("TRACELVL") would give the row at index 0 and not Agent's.
    for (const ConfigurationRow& row : defaultConfigurationRows())
        if (std::string(row.name) == name) return key(row);
    // A non-fatal failure, since a function that returns a value cannot use ASSERT. The bare name
    // goes back as the key, which no table row has.
    ADD_FAILURE() << name << " is no row of the vocabulary";
    return name;
}
// The form of a text row in Rows: type C, number 0 and no short name. A row with a short name
// needs its own string.
std::string textValue(const ZQSTRING& value) { return "C|0|" + text(value) + "|"; }

// Joins a test database with the two routines under test. Changes go through this object's
// connection, while the routines get the data source, prefix and user and run after newProcess(),
// so a test must commit its changes before it calls upgrade().
class ConfigurationRowsDatabase {
public:
    // The default schema is enough for tests of rows; the tests that also read programs and their
    // parameters ask for Complete.
    explicit ConfigurationRowsDatabase(QmdDatabase::Schema schema = QmdDatabase::Schema::Configuration)
        : db(schema) {}

    ZQOdbcConnect& c() { return db.connection(); }
    ZQSTRING table() const { return db.table("configuration"); }
    // The configuration table starts empty and the process's configuration
    // holds nothing of it.
    void empty() {
        // An ASSERT in a helper leaves that helper and not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop there too.
        ASSERT_EQ(db.exec("DELETE FROM " + table()), 0);
        ASSERT_EQ(c().commit(), 0);
        ZQConfiguration::resetForTests();
    }
    // A process of its own: the connection and the configuration start afresh.
    static void newProcess() {
        ZQConfiguration::terminate();
        ZQConfiguration::resetForTests();
    }
    ZQRC storeDefaults() {
        // Without this, values loaded by an earlier call in the same test process could stand in
        // for what the table holds now.
        newProcess();
        const auto& d = db.database();
        return storeDefaultConfiguration(d.dataSource(), d.prefix(), d.userId(), d.password(), 0);
    }
    // The configuration of the table as it is, as a new process finds it.
    ZQRC upgrade() {
        newProcess();
        const auto& d = db.database();
        return upgradeConfiguration(d.dataSource(), d.prefix(), d.userId(), d.password(), 0);
    }
    Rows rows() {
        // Keyed by component and name, so two table rows with the same key would show as one
        // entry; the size counts distinct keys.
        Rows all;
        // The text's own blanks count: it is read with a mark after it.
        for (const auto& r : zqtest::queryRows(
                 c(), "SELECT component, name, type, value_int, value_char || '#', short_name FROM " + table()))
            all[trimmed(r[0]) + "/" + trimmed(r[1])] =
                trimmed(r[2]) + "|" + r[3] + "|" + r[4].substr(0, r[4].size() - 1) + "|" + trimmed(r[5]);
        return all;
    }
    // A failed statement is reported with its SQL, but the ASSERT ends just this function: the
    // loops in remove() and in the cases go on to their next name.
    void exec(const std::string& sql) { ASSERT_EQ(db.exec(ZQSTRING(sql.c_str())), 0) << sql; }
    // The rows of the names go from the table.
    void remove(std::initializer_list<const char*> names) {
        // The statement matches the name alone, whatever the component, so a name that two
        // components share would lose both rows.
        for (const char* name : names) exec("DELETE FROM " + text(table()) + " WHERE name = '" + name + "'");
    }
    void setText(const char* name, const char* value) {
        // Changes the text and leaves the type as it is. Name and value go between the quotes
        // unchanged, so neither may hold a single quote.
        exec("UPDATE " + text(table()) + " SET value_char = '" + value + "' WHERE name = '" + name + "'");
    }

    QmdDatabase db;
};

ZQSTRING message(long n) { return enumTable::NLSLoadResString(n); }

// The rows that differ: "key: found / expected".
std::vector<std::string> differences(const Rows& found, const Rows& expected) {
    // Two passes, so that each key is reported once: the first takes rows that are extra or
    // differ, the second those that are absent. A preference left at 2 where 1 is expected reads
    // "QMD/SQLWARNINGPREF: N|2|| / N|1||".
    std::vector<std::string> out;
    for (const auto& [k, v] : found)
        if (!expected.count(k) || expected.at(k) != v)
            out.push_back(k + ": " + v + " / " + (expected.count(k) ? expected.at(k) : "none"));
    for (const auto& [k, v] : expected)
        if (!found.count(k)) out.push_back(k + ": none / " + v);
    return out;
}

// ---------------------------------------------------------------------------
// A new configuration table.

class DefaultConfigRows : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(f.empty()); }
    ConfigurationRowsDatabase f;
};

TEST_F(DefaultConfigRows, ANewTableGetsEveryRowWithItsDefault) {
    const ZQRC rc = f.storeDefaults();
    ASSERT_EQ(rc, 0) << text(rc.GetSystemMessage());
    const Rows rows = f.rows();
    // The 120 rows of the vocabulary and the connection's four: password, prefix, dbName and
    // userid.
    EXPECT_EQ(rows.size(), 124u);

    ZQSTRING host;
    ZQSocket socket;
    // The expected host is worked out here on the running machine, with "Unknown" when the name
    // cannot be read or is empty, so the test depends on no particular host.
    if (socket.GetHostName(host) != 0 || host.empty()) host = "Unknown";
    std::size_t named = 0;
    for (const ConfigurationRow& row : defaultConfigurationRows()) {
        SCOPED_TRACE(key(row));
        ZQSTRING value;
        switch (row.kind) {
            // The value stays empty: a number row's expected string is built from row.number
            // below.
            case ConfigurationRow::Number: break;
            case ConfigurationRow::Text: value = row.text; break;
            // The row's own text follows the message, as in COPY_OF_NAME, where message 45490 is
            // followed by "%1".
            case ConfigurationRow::Message: value = message(row.message) + row.text; break;
            case ConfigurationRow::HostName: value = host; break;
            case ConfigurationRow::LogFolder: value = setupLogDir(); break;
        }
        // Text rows carry 0 in the number's place and number rows an empty text, so a value
        // written to the wrong column shows as a difference.
        const std::string expected = row.holdsText() ? "C|0|" + text(value) + "|" + row.shortName
                                                     : "N|" + std::to_string(row.number) + "||" + row.shortName;
        const auto found = rows.find(key(row));
        // Must be fatal: the next line dereferences the iterator.
        ASSERT_NE(found, rows.end());
        EXPECT_EQ(found->second, expected);
        named += std::string(row.shortName).empty() ? 0 : 1;
    }
    // One row of the vocabulary has a short name; the next line shows it, the "D" of
    // Agent/TRACELVL.
    EXPECT_EQ(named, 1u);
    EXPECT_EQ(rows.at("Agent/TRACELVL"), "N|0||D");
    EXPECT_EQ(rows.at("QMD/SQLWARNINGPREF"), "N|2||");
    EXPECT_EQ(rows.at("QMD/COPY_OF_NAME"), textValue(message(45490) + "%1"));
    // The value is a single blank, not an empty text. It can be told apart because rows() reads
    // the text with a mark after it and cuts off just that mark.
    EXPECT_EQ(rows.at("Log/ALERTONERRORCL"), "C|0| |");
    // The connection's four rows; the password is never written.
    EXPECT_EQ(rows.at("QMD/password"), "C|0||");
    EXPECT_EQ(rows.at("QMD/prefix"), textValue(f.db.prefix()));
    EXPECT_EQ(rows.at("QMD/dbName"), textValue(f.db.database().dataSource()));
    EXPECT_EQ(rows.at("QMD/userid"), textValue(f.db.database().userId()));
    // The configuration stays loaded with every row.
    ZQRC read;
    EXPECT_EQ(ZQConfiguration::getValueInt(COMP_RTK, "AGENTSTARTSTOPTO", read), 30000);
    EXPECT_EQ(read, 0);
}

TEST_F(DefaultConfigRows, TheVocabularyHoldsEachNameOnceInItsOrder) {
    const auto rows = defaultConfigurationRows();
    // The order matters beyond this test: namesFrom() picks the rows of an upgrade step as a range
    // between two names, so a row put inside such a range joins that step's cases.
    ASSERT_EQ(rows.size(), 120u);
    EXPECT_EQ(std::string(rows[0].name), "TRACELVL");
    EXPECT_EQ(std::string(rows[18].name), "LOGDIRECTORY");
    EXPECT_EQ(std::string(rows[85].name), "IR_SDBTYPE_NT");
    EXPECT_EQ(std::string(rows[119].name), "WEB_GROUP");
    std::map<std::string, int> seen;
    // Counted by component and name, since a name alone may be in two components.
    for (const ConfigurationRow& row : rows) ++seen[key(row)];
    for (const auto& [name, times] : seen) EXPECT_EQ(times, 1) << name;
    EXPECT_EQ(defaultConfigurationRow(COMP_QMD, "TRACELVL"), &rows[0]);
    // The lookup needs the right component as well as the name, and gives null where that pair is
    // no row.
    EXPECT_EQ(defaultConfigurationRow(COMP_QMD, "ALERTONERROR"), nullptr);  // a row of Log
}

// The rows that a client may change through the server: none that names a
// program, a command line, a library, a folder, a file, a host, a service or
// a data source.
TEST(ConfigRowsClientChanges, OnlyRowsThatNameNothingOutside) {
    // One question to clientMayChange() and its answer. heldAsText says how the row is held now;
    // it decides for names outside the vocabulary, so PEERALLOWLIST as text is refused and
    // MAXWIPCLIENTS as a number is allowed.
    struct Case {
        ComponentEnum component;
        const char* name;
        bool heldAsText;
        bool mayChange;
    };
    const Case cases[] = {
        {COMP_RTK, "AGENTMODULE", true, false},       {COMP_LOG, "ALERTONERRORCL", true, false},
        {COMP_LOG, "LOGDIRECTORY", true, false},      {COMP_RTK, "KERNELHOSTNAME", true, false},
        {COMP_LOG, "LOGHOSTNAME", true, false},       {COMP_RTK, "KERNELSERVICENAME", true, false},
        {COMP_RTK, "DAEMONSERVICENAME", true, false}, {COMP_LOG, "LOGSERVICENAME", true, false},
        {COMP_QMD, "FFLANDSN", true, false},          {COMP_QMD, "EMAILSERVER", true, false},
        {COMP_RTK, "TRACELVL", false, true},          {COMP_LOG, "ALERTONERROR", false, true},
        {COMP_RTK, "INITSCHEDULEMODE", true, true},   {COMP_QMD, "NAME_STEP", true, true},
        // Outside the vocabulary: numbers only.
        {COMP_QMD, "password", true, false},          {COMP_QMD, "prefix", true, false},
        {COMP_QMD, "CONTROLDATABASEID", true, false}, {COMP_RTK, "PEERALLOWLIST", true, false},
        {COMP_RTK, "MAXWIPCLIENTS", false, true},     {COMP_RTK, "NOT_A_ROW", false, true},
        // The vocabulary decides whatever the row holds now.
        {COMP_RTK, "AGENTMODULE", false, false},      {COMP_RTK, "TRACELVL", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clientMayChange(c.component, c.name, c.heldAsText), c.mayChange)
            << ComponentEnumToString(c.component).toAscii() << " " << c.name;
}

TEST(ConfigRowsClientChanges, ANewTextRowIsRefusedUntilMarkedPlain) {
    // Text rows follow their plain mark, and the two kinds filled in from the machine are refused.
    // Number and Message rows are passed over here; the table of cases above has examples of other
    // rows that may change.
    for (const ConfigurationRow& row : defaultConfigurationRows()) {
        if (row.kind == ConfigurationRow::Text) {
            EXPECT_EQ(row.clientMayChange(), row.plain) << row.name;
        } else if (row.kind == ConfigurationRow::HostName || row.kind == ConfigurationRow::LogFolder) {
            EXPECT_FALSE(row.clientMayChange()) << row.name;
        }
    }
    // The plain mark is left out on purpose of the check: a text row added without a decision
    // about clients must come out as refused.
    constexpr ConfigurationRow added{.component = COMP_RTK, .name = "NEWPROGRAM", .kind = ConfigurationRow::Text};
    EXPECT_FALSE(added.clientMayChange());
}

TEST_F(DefaultConfigRows, NoConnectionWritesNothing) {
    const auto& d = f.db.database();
    // Afresh before each of the two calls, so that neither can be answered from a connection or
    // configuration that is already loaded.
    ConfigurationRowsDatabase::newProcess();
    const ZQRC rc = storeDefaultConfiguration("NOSUCHDSN", d.prefix(), d.userId(), d.password(), 0);
    EXPECT_NE(rc, 0);
    ConfigurationRowsDatabase::newProcess();
    EXPECT_NE(upgradeConfiguration("NOSUCHDSN", d.prefix(), d.userId(), d.password(), 0), 0);
}

// ---------------------------------------------------------------------------
// The upgrade of an older database's rows.

// What the older table lacks or holds otherwise, and what the upgrade makes
// of the rows of a new database (the expected table, changed in place).
struct UpgradeCase {
    // Becomes part of the test's name through caseName(), so it must be unique and made of letters
    // and digits.
    const char* name;
    // Runs on a table that already holds the defaults; the test commits afterwards.
    std::function<void(ConfigurationRowsDatabase&)> older;
    std::function<void(Rows&)> expected;
};

// For rows the upgrade must not bring back. The names go through key(), so a misspelt one fails
// the test instead of erasing nothing unnoticed.
void missing(Rows& rows, std::initializer_list<const char*> names) {
    for (const char* name : names) rows.erase(key(name));
}
void holds(Rows& rows, const char* name, const char* value) { rows[key(name)] = textValue(value); }

// The names of the vocabulary from first to last, in their order.
std::vector<const char*> namesFrom(const char* first, const char* last) {
    // Both ends are included, and equal ends give one name. The list is empty if last comes before
    // first, or if first is not in the vocabulary.
    std::vector<const char*> names;
    bool in = false;
    for (const ConfigurationRow& row : defaultConfigurationRows()) {
        in = in || std::string(row.name) == first;
        // Taken before the test for the end, which is what keeps the last name in the list.
        if (in) names.push_back(row.name);
        if (std::string(row.name) == last) break;
    }
    return names;
}
// One call for each name, because remove() takes an initializer_list and a vector cannot be turned
// into one.
void removeAll(ConfigurationRowsDatabase& f, const std::vector<const char*>& names) {
    for (const char* name : names) f.remove({name});
}

const char* const kStepOne[] = {"BVNAMEPREF", "QUALIFIERPREF", "DATANOTPRESPREF", "SQLWARNINGPREF",
                                "ALERTONERROR", "ALERTONERRORCL"};
// IR_SDBTYPE_NT is one of these, which is why later tests set it to "old" to see whether a run got
// as far as step fourteen.
const char* const kStepFourteen[] = {
    "IR_SDBTYPE_KYLAR", "IR_SDBTYPE_HUVEKCISC", "IR_SDBTYPE_HUVEKRISC", "IR_SDBTYPE_UXJ", "IR_SDBTYPE_HPUX",
    "IR_SDBTYPE_SUN", "IR_SDBTYPE_NT", "IR_SDBTYPE_YJ", "IR_SDBTYPE_SCO", "IR_SDBTYPE_WXB", "IR_SDBTYPE_JXK",
    "IR_SDBTYPE_NQW", "IR_SDBTYPE_LINUX", "IR_SDBTYPE_VORKLIN", "KVTJWV_UDPGROUP", "KVTKWB_UDPGROUP",
    "DEFAULTNAME_PRIMKEY", "IR_DBTYPE_KVT_FAMILY"};
// DEFAULTNAME_PRIMKEY is in the list of step fourteen too, which renews it whatever step six does.
// A case that shows step six doing nothing needs another name, such as NAME_STEP.
const char* const kStepSix[] = {"DEFAULTNAME_FORKEY", "DEFAULTNAME_PRIMKEY", "NAME_STEP", "NAME_SOURCE",
                                "NAME_TARGET", "NAME_GROUP", "NAME_USER", "NAME_AGENTSITE", "NAME_PROGFUNC",
                                "NAME_UDPGROUP", "NAME_SUBJECT", "NAME_PROCESS"};

using DB = ConfigurationRowsDatabase;
// The cases mostly come in pairs. One takes away or changes the row that a step looks at, and the
// step's rows come back; its partner, named "RestsOn", leaves that row alone and changes others of
// the step, which must then stay as they are. An empty expected function means that the upgraded
// table equals a new one.
const UpgradeCase kUpgrades[] = {
    {"EveryRowThereAddsNothing", [](DB&) {}, [](Rows&) {}},
    {"StepOneAddsThePreferencesWithWarningsOne",
     [](DB& f) { removeAll(f, {std::begin(kStepOne), std::end(kStepOne)}); },
     [](Rows& r) { r[key("SQLWARNINGPREF")] = "N|1||"; }},
    // Step one asks for ALERTONERROR alone.
    {"StepOneRestsOnTheAlertRow", [](DB& f) { f.remove({"SQLWARNINGPREF", "BVNAMEPREF"}); },
     [](Rows& r) { missing(r, {"SQLWARNINGPREF", "BVNAMEPREF"}); }},
    // An alert row of text counts as missing; it keeps its value.
    {"StepOneTakesAnAlertRowOfTextAsMissing",
     [](DB& f) {
         // The type alone makes step one run, yet the row is neither replaced nor turned back into
         // a number.
         f.exec("UPDATE " + text(f.table()) + " SET type = 'C', value_char = 'x' WHERE name = 'ALERTONERROR'");
         // Its return shows that step one ran. SQLWARNINGPREF is still there and keeps its 2: the
         // step adds rows that are lacking and does not overwrite the others.
         f.remove({"BVNAMEPREF"});
     },
     [](Rows& r) { r[key("ALERTONERROR")] = "C|0|x|"; }},
    {"StepTwoAddsTheNotifications", [](DB& f) { removeAll(f, namesFrom("NTFSSENDER", "EMAILSERVER")); },
     [](Rows&) {}},
    {"StepThreeAddsTheMigrationLevel", [](DB& f) { f.remove({"MIGRATELEVEL"}); }, [](Rows&) {}},
    {"StepFourAddsTheNamesAndTypes", [](DB& f) { removeAll(f, namesFrom("GENERIC_SQL", "NOTIFY_EMAILSERVER")); },
     [](Rows&) {}},
    {"StepFourRestsOnGenericSql", [](DB& f) { f.remove({"NAME_NEW", "DR_MANUAL"}); },
     [](Rows& r) { missing(r, {"NAME_NEW", "DR_MANUAL"}); }},
    {"StepFiveReplacesTheExactLocalText",
     [](DB& f) {
         f.setText("IR_SDBTYPE_FFLOCAL", "Local");
         f.setText("IR_SDBTYPE_FFREMOTE", "Remote");
     },
     [](Rows&) {}},
    {"StepFiveLeavesOtherCases",
     [](DB& f) {
         // "Remote" is exact here and still stays, because the text of IR_SDBTYPE_FFLOCAL decides
         // for both rows. The comparison must therefore heed case.
         f.setText("IR_SDBTYPE_FFLOCAL", "local");
         f.setText("IR_SDBTYPE_FFREMOTE", "Remote");
     },
     [](Rows& r) {
         holds(r, "IR_SDBTYPE_FFLOCAL", "local");
         holds(r, "IR_SDBTYPE_FFREMOTE", "Remote");
     }},
    {"StepFiveLeavesATrailingBlank",
     [](DB& f) {
         // A comparison that ignores trailing blanks would take "Local " for "Local" and replace
         // both texts.
         f.setText("IR_SDBTYPE_FFLOCAL", "Local ");
         f.setText("IR_SDBTYPE_FFREMOTE", "Remote");
     },
     [](Rows& r) {
         holds(r, "IR_SDBTYPE_FFLOCAL", "Local ");
         holds(r, "IR_SDBTYPE_FFREMOTE", "Remote");
     }},
    {"StepSixAddsTheCopyNamesAndRenewsTheDefaultNames",
     [](DB& f) {
         // The missing copy name sets step six off; the twelve texts changed below are then
         // renewed with it.
         f.remove({"COPY_OF_NAME", "COPY2_OF_NAME"});
         for (const char* name : kStepSix) f.setText(name, "old");
     },
     [](Rows&) {}},
    {"StepSixRestsOnTheCopyName", [](DB& f) { f.setText("NAME_STEP", "old"); },
     [](Rows& r) { holds(r, "NAME_STEP", "old"); }},
    {"StepSevenRenewsTheStarSchemaAndCubeNames",
     [](DB& f) {
         // The changed star schema name sets step seven off, and the cube name is renewed along
         // with it. In the next case the cube name alone is changed and stays "old".
         f.setText("NAME_STARSCHEMA", "old");
         f.setText("NAME_OLAP_CUBE", "old");
     },
     [](Rows&) {}},
    {"StepSevenRestsOnTheStarSchemaName", [](DB& f) { f.setText("NAME_OLAP_CUBE", "old"); },
     [](Rows& r) { holds(r, "NAME_OLAP_CUBE", "old"); }},
    {"StepNineAddsTargetsAndRetries", [](DB& f) { f.remove({"ODBC_TARGETS", "RETRY_COUNT", "RETRY_INTERVAL"}); },
     [](Rows&) {}},
    {"StepsTenToTwelveAddTheLaterSources",
     [](DB& f) {
         // The rows of three steps at once. IR_SDBTYPE_SAP has to be among them: the next case
         // keeps it, and SAP_GROUP then stays missing.
         f.remove({"IR_SDBTYPE_SAP", "IR_DBTYPE_SAP", "SAP_GROUP", "IR_SDBTYPE_WEB", "IR_DBTYPE_WEB", "WEB_GROUP",
                   "IR_SDBTYPE_KVTWKX"});
     },
     [](Rows&) {}},
    {"StepTenRestsOnTheSapSubtype", [](DB& f) { f.remove({"SAP_GROUP"}); },
     [](Rows& r) { missing(r, {"SAP_GROUP"}); }},
    // Every upgrade writes the eighteen texts anew (one that the table lacks
    // too); other texts stay.
    {"StepFourteenRenewsItsTexts",
     [](DB& f) {
         for (const char* name : kStepFourteen) f.setText(name, "old");
         // Not one of the eighteen, so it shows that the step leaves other texts alone.
         f.setText("IR_SDBTYPE_ORACLE", "old");
         // Removed after its text was changed, so this one has to be inserted while the other
         // seventeen are updated.
         f.remove({"IR_SDBTYPE_KYLAR"});
     },
     [](Rows& r) { holds(r, "IR_SDBTYPE_ORACLE", "old"); }},
};

// Runs each entry of kUpgrades on a table of its own making. The expected rows start from what
// storeDefaults() wrote in the same run, so host name, log folder and messages need no fixed
// values.
class ConfigRowUpgrade : public ::testing::TestWithParam<UpgradeCase> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(f.empty());
        ASSERT_EQ(f.storeDefaults(), 0);
        // Read before the case changes the table; later it would hold the older state.
        fresh = f.rows();
    }
    ConfigurationRowsDatabase f;
    Rows fresh;
};

TEST_P(ConfigRowUpgrade, AddsAndRewritesExactlyItsRows) {
    const UpgradeCase& k = GetParam();
    ASSERT_NO_FATAL_FAILURE(k.older(f));
    ASSERT_EQ(f.c().commit(), 0);
    const ZQRC rc = f.upgrade();
    ASSERT_EQ(rc, 0) << text(rc.GetSystemMessage());
    // A copy, which the case then changes to what the upgrade should leave.
    Rows expected = fresh;
    k.expected(expected);
    // Compared with an empty list instead of testing a flag, so that a failure prints the rows
    // that differ.
    EXPECT_EQ(differences(f.rows(), expected), std::vector<std::string>{});
}

std::string caseName(const ::testing::TestParamInfo<UpgradeCase>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Steps, ConfigRowUpgrade, ::testing::ValuesIn(kUpgrades), caseName);

// The same start as ConfigRowUpgrade, but for TEST_F, which has no parameter to give.
class ConfigRowUpgradeWrites : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(f.empty());
        ASSERT_EQ(f.storeDefaults(), 0);
        fresh = f.rows();
    }
    ConfigurationRowsDatabase f;
    Rows fresh;
};

// One refused insert: the others of its step and the later writes happen,
// and the refusal is the result.
TEST_F(ConfigRowUpgradeWrites, TheFirstFailedWriteIsTheResult) {
    removeAll(f, namesFrom("NTFSSENDER", "EMAILSERVER"));
    // A row of a later step. The expected table has its new text, so its renewal shows that the
    // run went on after the refusal.
    f.setText("IR_SDBTYPE_NT", "old");
    ASSERT_EQ(f.c().commit(), 0);
    // Set after the defaults are stored, as the row of that name could not have been written
    // otherwise.
    ASSERT_EQ(f.db.refuseInserts("configuration", "name", "NTFSSUBJECT"), 0);
    const ZQRC rc = f.upgrade();
    // From here on the checks are not fatal, so that the refusal on the table is lifted at the end
    // even when one of them fails.
    EXPECT_NE(rc, 0);
    EXPECT_NE(text(rc.GetSystemMessage()) + text(rc.GetComment()), "");
    Rows expected = fresh;
    missing(expected, {"NTFSSUBJECT"});
    EXPECT_EQ(differences(f.rows(), expected), std::vector<std::string>{});
    EXPECT_EQ(f.db.stopRefusing("configuration"), 0);
}

// ---------------------------------------------------------------------------
// Step 13: the replication programs' second parameter, on the metadata
// tables: a group of type 10 with a program whose instance holds a
// subtype's national-language text in its parameters 2 and 3.

class ConfigRowUpgradeLevels : public ::testing::Test {
protected:
    // A replication program with an instance.
    struct Program {
        // The list holds plain pointers and parms owns the objects behind them. Both live in the
        // fixture, so the pointers hold for the whole test.
        ProgFunc definition;
        AggreFunc instance;
        ZQLIST<ProgParm*> list;
        std::vector<std::unique_ptr<ProgParm>> parms;
    };

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(f.empty());
        ASSERT_EQ(f.storeDefaults(), 0);
        // The neutral text of subtype 20 is what the upgrade should write in place of kOlder:
        // "Oracle Version 7" becomes "Oracle". It is asserted because the step 13 tests mean
        // nothing if the two texts are equal.
        neutral = text(enumTable::enumToString(zqenum::sdbType, 20, 0));
        ASSERT_EQ(neutral, "Oracle");
    }
    // The group of type 10, its programs' parameters 1 to 3 "first", then
    // second and third; an instance of each on a step.
    void replicationPrograms() {
        ASSERT_EQ(f.c().connectOptionManual(), 0);  // the classes' writes are units of work
        ASSERT_EQ(group.setName("replication"), 0);
        ASSERT_EQ(group.setGroupType(REPLICATION_GROUP), 0);
        // The group is created before the programs, which are attached to it below.
        ASSERT_EQ(group.create(true), 0);
        int n = 0;
        // The first program's second parameter is a subtype's text and the second's is not, so one
        // instance should be rewritten and the other left. They become "replicate 1" and
        // "replicate 2", on steps 991 and 992.
        for (const auto& [program, second, third] : {std::tuple{&named, kOlder, kOlder}, {&unknown, "no subtype", kOlder}}) {
            ASSERT_EQ(program->definition.setName(ZQSTRING("replicate " + std::to_string(++n))), 0);
            ASSERT_EQ(program->definition.create(1), 0);
            for (const auto& [order, data] : {std::pair{1, "first"}, {2, second}, {3, third}}) {
                auto p = std::make_unique<ProgParm>();
                ASSERT_EQ(p->setName(ZQSTRING("p" + std::to_string(order))), 0);
                ASSERT_EQ(p->setOrderNo(order), 0);
                ASSERT_EQ(p->setParmData(data), 0);
                // The pointer stays good after the move in the next line: moving a unique_ptr does
                // not move the object.
                program->list.append(p.get());
                program->parms.push_back(std::move(p));
            }
            const ZQRC stored = program->definition.setProgParmList(&program->list);
            ASSERT_EQ(stored, 0) << text(stored.GetSystemMessage()) << " " << text(stored.token(0));
            ASSERT_EQ(program->definition.setUDPGrouping(&group), 0);
            DIRId step;
            step.setNumber(990 + n);
            // Last in the order: the instance gets its three parameters from the definition, which
            // must have them by then. The tests read them back from the instance although they
            // were set on the definition alone.
            ASSERT_EQ(program->instance.create(&program->definition, step, 0), 0);
        }
        ASSERT_EQ(f.c().commit(), 0);
    }
    // The data of the owner's parameters, in order.
    std::string parameters(DIRBase& owner) {
        // Goes from the owner to its parameters through the relationship table, so it serves
        // definitions and instances alike. A result looks like "1=first;2=no subtype;3=Oracle
        // Version 7"; an owner without parameters gives an empty string.
        std::string all;
        for (const auto& r : zqtest::queryRows(
                 f.c(), "SELECT p.orderNo, p.parmDataLong FROM " + f.db.table("progparm") + " p, " +
                            f.db.table("relationship") + " r WHERE r.target_rztid = p.rztid AND r.source_rztid = '" +
                            owner.getDIRId().toString() + "' ORDER BY p.orderNo"))
            all += (all.empty() ? "" : ";") + r[0] + "=" + r[1];
        return all;
    }
    // Runs the upgrade at a given migration level. IR_SDBTYPE_NT is made old each time, so that
    // stepFourteenRow() tells for this very run whether it reached step fourteen.
    ZQRC upgradeAt(const char* level) {
        f.setText("MIGRATELEVEL", level);
        f.setText("IR_SDBTYPE_NT", "old");
        // EXPECT and not ASSERT, because the function returns a value.
        EXPECT_EQ(f.c().commit(), 0);
        return f.upgrade();
    }
    std::string stepFourteenRow() { return f.rows().at("QMD/IR_SDBTYPE_NT"); }

    // A subtype's text as an older release stored it.
    static constexpr const char* kOlder = "Oracle Version 7";
    ConfigurationRowsDatabase f{QmdDatabase::Schema::Complete};
    std::string neutral;
    UDPGrouping group;
    Program named, unknown;
};

TEST_F(ConfigRowUpgradeLevels, ThreeLevelsRewriteTheSecondParameterOfTheInstances) {
    ASSERT_NO_FATAL_FAILURE(replicationPrograms());
    const std::string before = std::string("1=first;2=") + kOlder + ";3=" + kOlder;
    const std::string unknownBefore = std::string("1=first;2=no subtype;3=") + kOlder;
    // Makes sure that the instance starts with the older texts; without that, "unchanged" below
    // would show nothing.
    ASSERT_EQ(parameters(named.instance), before);
    // These levels go first, since a rewrite cannot be undone within the test. The last one ends
    // in a blank and must not pass for MIGRATELEVEL72.
    for (const char* level : {"", "MIGRATELEVEL71", "MIGRATELEVEL73", "MIGRATELEVEL72 "}) {
        ASSERT_EQ(upgradeAt(level), 0) << level;
        EXPECT_EQ(parameters(named.instance), before) << level;
    }
    // The first of these finds the older text and rewrites it; the other two find "Oracle" and
    // must leave it so. The next test runs level 74 on the older text.
    for (const char* level : {"MIGRATELEVEL72", "MIGRATELEVEL74", "MIGRATELEVEL75"}) {
        const ZQRC rc = upgradeAt(level);
        ASSERT_EQ(rc, 0) << level << " " << text(rc.GetSystemMessage());
        // The third parameter held the same older text and keeps it: the place decides, not the
        // text alone.
        EXPECT_EQ(parameters(named.instance), "1=first;2=" + neutral + ";3=" + kOlder) << level;
        EXPECT_EQ(parameters(unknown.instance), unknownBefore) << level;
        EXPECT_NE(stepFourteenRow(), textValue("old")) << level;
    }
    // The definitions' own parameters stay.
    EXPECT_EQ(parameters(named.definition), before);
    EXPECT_EQ(parameters(unknown.definition), unknownBefore);
}

// A refused row write before the rewrite does not end the run.
TEST_F(ConfigRowUpgradeLevels, AFailedRowWriteBeforeTheRewriteLetsTheRunGoOn) {
    ASSERT_NO_FATAL_FAILURE(replicationPrograms());
    // With this row gone the upgrade tries to insert it, and the refusal set below makes the
    // result other than 0.
    f.remove({"EMAILSERVER"});
    ASSERT_EQ(f.c().commit(), 0);
    ASSERT_EQ(f.db.refuseInserts("configuration", "name", "EMAILSERVER"), 0);
    EXPECT_NE(upgradeAt("MIGRATELEVEL74"), 0);
    // The rewrite is complete in spite of the failure before it, and the next line shows that step
    // fourteen followed.
    EXPECT_EQ(parameters(named.instance), "1=first;2=" + neutral + ";3=" + kOlder);
    EXPECT_NE(stepFourteenRow(), textValue("old"));
    EXPECT_EQ(f.db.stopRefusing("configuration"), 0);
}

// replicationPrograms() is not called, so the metadata tables hold no group from this test. Level
// 74 asks for the rewrite and the run ends with 3142; level 70 does not ask for it, so the same
// lack does no harm and step fourteen is reached.
TEST_F(ConfigRowUpgradeLevels, WithoutAReplicationGroupTheRunEndsBeforeStepFourteen) {
    const ZQRC rc = upgradeAt("MIGRATELEVEL74");
    EXPECT_EQ(rc, 3142);
    EXPECT_EQ(stepFourteenRow(), textValue("old"));
    ASSERT_EQ(upgradeAt("MIGRATELEVEL70"), 0);
    EXPECT_NE(stepFourteenRow(), textValue("old"));
}

}  // namespace
