// The whole control databases of the migration's tests: a database at
// each level the migration knows, laid out as its release left it
// (qmdtest::olderLevelLayout, testing/qmddb) over the contents of that
// release, written with the parts of the metadata library's migration
// fixtures (releasethreetesting.h and below); and what the migration must
// make of each: the values, the secrets, the layout undone, and the rows of
// every table and relation, counted from the fixture with the rows that the
// migration adds and deletes listed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "OlderLevelLayout.h"
#include "controlmigrationtesting.h"
#include "programrun.h"

namespace cmtest {

namespace levelrun {

// A fixture object whose password the test follows.
struct Secret {
    const char* table;
    std::string id;
    std::string name;
    r3test::Password password;
};

// A source whose connect string carries items, and what it ends as.
struct Connected {
    const char* id;
    const char* name;
    const char* connect;
    const char* dbName;
    const char* userId;
    const char* password;
    const char* rest;
    int flag;
};

const Connected kConnected[] = {
    {"C1", "ALL ITEMS", "DSN=SALES;UID=clerk;PWD=Mc1#pw;", "SALES", "clerk", "Mc1#pw", "", 0},
    {"C2", "MASKED", "DSN=SALES;UID=clerk;PWD=********;CODEPAGE=1208;", "SALES", "clerk", "", "CODEPAGE=1208;", 1},
    {"C3", "BRACED", "PWD={Mc3;x}}y};DSN=B;", "B", "", "Mc3;x}y", "", 0},
};

using Counts = std::map<std::string, long long>;

}  // namespace levelrun

class LevelRunDatabase : public MigrationFixture {
protected:
    // A control database at the level ("" for none). Every level: users with
    // passwords in every reversible form, sources, a target and agent sites
    // with theirs (the release-3 forms where the release-3 migration still runs,
    // else the enciphered binary form), sources with connect strings (but at
    // the current level, which keeps none). No level: the contents of the
    // oldest layout (oldestContents). The later levels: the current
    // catalogue's default objects, user programs in built-in groups, and
    // release 7's texts, maps, correlations, statistics and steps of every
    // population type.
    void olderDatabase(const std::string& level);

    // The rows that the upgrade's default objects add to a database of no
    // level: what they write into an empty one, measured on this database
    // before its contents are written, and deleted again.
    void measureDefaultObjects();

    // The oldest layout's contents (its tables only): a step that reads a
    // table of a source and writes one of a target, with a schedule and a
    // column map that it owns; a map that no step owns; a column that no
    // relation holds; the old program table, whose programs steps run,
    // trigger and are triggered from; the built-in user functions; the
    // configuration's password in clear.
    void oldestContents();

    // Every secret in its current form, deciphering to (users: verifying)
    // its old password; the connect strings without their items; no fixture
    // password anywhere in clear.
    void checkSecrets();

    // The layout's columns and rows are back: every column of the upgrade
    // list, every configuration row with its default, no older text; the
    // configuration holds the rows it held and those.
    void checkLayoutUndone();

    // What the migration makes of the contents' values.
    void checkValues(const std::string& level);

    // The oldest contents: the step keeps its links, its schedule sets its
    // flag, it is in the process of its target's subject with its tables;
    // the old programs are definitions, SRUN runs an instance of O1's and
    // STRG starts the step made from its trigger, which starts SAFT; the
    // old rows are marked; the columns have their precision; the
    // configuration's password is gone.
    void checkOldestValues();

    // A new object's id is above every id that the database stores.
    void checkNewIdAboveStored();

    // The rows of every table and relation: the fixture's, and those that
    // the migration adds and deletes at the level.
    void checkCounts(const std::string& level);

    bool hasColumn(const std::string& table, const std::string& column);

    // `hubsetup 8` on this database as a process, the password taken from
    // its environment: its end and its report.
    struct ProgramResult {
        zqtest::ProgramEnd end;
        std::string report;
    };
    ProgramResult runProgram();

    // A text as the dump reads it back: without the blanks at its end.
    static std::string trimmed(std::string s);
    static std::string lower(std::string s);

    static constexpr const char* kConfiguredPassword = "Mf#9secret";
    qmdtest::OlderLevelLayout layout;
    levelrun::Counts fixture;       // every table's rows as the contents wrote them
    levelrun::Counts fixtureLinks;  // and its relationship rows, by relation
    levelrun::Counts defaultRows;   // no level: the default objects' rows
    levelrun::Counts defaultLinks;  // and their relationship rows
    long long configurationBefore = 0;
    long long identityMissing = 0;  // of the rows DBTYPE and DBVERSION
    std::vector<levelrun::Secret> secrets;
    bool connectStrings = true;
};

}  // namespace cmtest
