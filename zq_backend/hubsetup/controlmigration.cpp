/*
 * Brings an existing control database to the current level as one unit of work.
 * migrateControlDatabase first updates the configuration rows, which also opens the control
 * connection in manual commit, then reads the stored level and maps it through kLevels to a
 * sequence for runSequence. Each sequence is a chain of named steps on the Sequence class, which
 * keeps the first failure and skips what follows. That failure travels back to
 * migrateControlDatabase, the one place here that rolls back.
 */
#include "controlmigration.h"

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "columnupgrade.h"
#include "controldbcreation.h"
#include "currentversion.h"
#include "defaultconfiguration.h"
#include "failure.h"
#include "migrationlevel.h"
#include "migrationstatements.h"
#include "passwordmigration.h"
#include "programrefresh.h"
#include "releaseeight.h"
#include "secretmigration.h"
#include "tablerebuild.h"
#include "zqcodes.h"

namespace {

using S = MigrationStatement;

// Selects the refresh and is also the text the two upgrades record, so an upgraded database takes
// the refresh on its next run.
constexpr const char* kCurrentLevel = "MIGRATELEVEL80";

struct LevelRow {
    const char* level;
    MigrationSequence sequence;
};

// The first row whose text equals the level decides. A missing level is a legal state and has its
// own empty row; a text in no row, such as MIGRATELEVEL73, becomes InvalidLevel.
constexpr LevelRow kLevels[] = {
    {.level = "", .sequence = MigrationSequence::FullUpgrade},
    {.level = "MIGRATELEVEL71", .sequence = MigrationSequence::FullUpgrade},
    {.level = "MIGRATELEVEL72", .sequence = MigrationSequence::ReleaseEightUpgrade},
    {.level = "MIGRATELEVEL74", .sequence = MigrationSequence::ReleaseEightUpgrade},
    {.level = "MIGRATELEVEL75", .sequence = MigrationSequence::ReleaseEightUpgrade},
    {.level = kCurrentLevel, .sequence = MigrationSequence::Refresh},
};

// Until an observer is set the std::function is empty and tests false, so steps run without
// reading the clock.
MigrationStepTimes& stepTimes() {
    static MigrationStepTimes observer;
    return observer;
}

// Indexed by the value of MigrationStatement, so the order must follow the enumeration: S1 is 0
// and I1 is 25, straight after the 25 fix-ups.
constexpr const char* kStatementNames[] = {"S1",  "S2",  "S3",  "S4",  "S5",  "S6",  "S7",  "S8",  "S9",  "S10", "S11",
                                           "S12", "S13", "S14", "S15", "S16", "S17", "S18", "S19", "S20", "S21", "S22",
                                           "S23", "S24", "S25", "I1",  "I2",  "I3",  "I4",  "I5",  "I6"};

// The migration's work in order, each step named: the first failure ends it.
class Sequence {
public:
    Sequence(ZQOdbcConnect& connection, const ZQSTRING& prefix) : c_(connection), prefix_(prefix) {}

    // Runs the step at once instead of queueing it, so a lambda may capture locals by reference
    // and see what earlier steps put there.
    template <class Step>
    Sequence& then(const std::string& name, Step step) {
        if (rc_ != 0) return *this;
        if (!stepTimes()) {
            rc_ = step();
            return *this;
        }
        const auto start = std::chrono::steady_clock::now();
        rc_ = step();
        // A step that fails is reported too; the steps skipped after it are not.
        stepTimes()(name, std::chrono::steady_clock::now() - start);
        return *this;
    }
    Sequence& statements(std::initializer_list<S> list) {
        for (S s : list)
            then(kStatementNames[static_cast<int>(s)], [&] { return runMigrationStatement(c_, prefix_, s); });
        return *this;
    }
    // The columns K first to K last of the release-8 list.
    Sequence& columns(std::size_t first, std::size_t last) {
        // k counts from 1 as the step names do: K1 is all[0], K15 is all[14]. The list holds 15
        // columns, so the range must stay within 1 to 15.
        const auto all = releaseEightColumns();
        for (std::size_t k = first; k <= last; ++k) {
            const ColumnAddition& a = all[k - 1];
            then("K" + std::to_string(k), [&] { return addColumn(c_, prefix_, a.table, a.column, a.type, a.number); });
        }
        return *this;
    }
    const ZQRC& result() const { return rc_; }

private:
    ZQOdbcConnect& c_;
    const ZQSTRING& prefix_;
    ZQRC rc_;
};

ZQRC invalidLevel(const char* comment = "Invalid Migration Level found in *.configuration MIGRATELEVEL") {
    ZQRC rc = makeFailure({.code = 99, .domain = ZQRC::WhsQMD, .method = "XNREGI"});
    return rc.AddComment(comment);
}

// Folds ASCII letters alone. DATARESOURCE and dataresource become one key, and the case in which
// an engine reports a column name does not matter.
std::string lowerCase(const ZQSTRING& name) {
    std::string text = name.toAscii();
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

// Whether the database has the current layout: every column that the
// upgrades add (the release-8 ones among them) is there, which no database
// of a release before the current one has. Such a database without its
// level row is no older one: the full upgrade would copy the steps' flags
// (0 since the release-6 move) over its target tables' own and rewrite its
// sources' types.
ZQRC hasCurrentLayout(ZQOdbcConnect& c, const ZQSTRING& prefix, bool& current) {
    std::map<std::string, std::set<std::string>> held;  // table: its columns, lower case
    current = false;
    for (const ColumnAddition& a : controlColumnUpgrades()) {
        const std::string table = lowerCase(a.table);
        if (!held.contains(table)) {
            ZQSTRING qualified;
            if (ZQRC rc = c.dialect().qualify(prefix, a.table, qualified); rc != 0) return rc;
            std::vector<ZQSTRING> names;
            // A missing table is an older layout, not a failure.
            (void)c.queryColumns("SELECT * FROM " + qualified + " WHERE 1 = 0", names);
            std::set<std::string>& columns = held[table];
            for (const ZQSTRING& name : names) columns.insert(lowerCase(name));
        }
        // One absent column settles it: current is still false, the result is success, and no
        // further table is queried.
        if (!held[table].contains(lowerCase(a.column))) return ZQRC();
    }
    current = true;
    return ZQRC();
}

// A database without a level is migrated from its release, unless it has
// the current layout: that one is refused, nothing changed.
ZQRC refuseCurrentWithoutLevel(ZQOdbcConnect& c, const ZQSTRING& prefix) {
    bool current = false;
    if (ZQRC rc = hasCurrentLayout(c, prefix, current); rc != 0 || !current) return rc;
    return invalidLevel(
        "No MIGRATELEVEL in *.configuration, but the control database has the current layout: it is not "
        "migrated as an older one, which would overwrite its target tables' flags and its sources' types. "
        "Store QMD MIGRATELEVEL as MIGRATELEVEL80 to refresh it");
}

// The registry value that the full upgrade needs, named in its failure.
ZQRC readInstallPath(ZQSTRING& installPath) {
    ZQRC rc = ReadRegValueCurrentVersion("Install Path", installPath);
    if (rc == 0) return rc;
    return rc.AddComment("The full upgrade reads the install folder from the value \"Install Path\" of the registry "
                      "key HKEY_LOCAL_MACHINE\\SOFTWARE\\JQZ\\KVT\\Tarnel\\CurrentVersion");
}

// The integer value of the text's leading decimal digits (0 when none).
long majorVersion(const ZQSTRING& version) {
    long n = 0;
    for (char16_t u : version) {
        if (u < u'0' || u > u'9') break;
        n = n * 10 + (u - u'0');
        // Tested after each digit, so n is at most 1000000 before the next multiplication and a
        // long cannot overflow. 08.02.0000 gives 8, V8 gives 0, and 1234567890 stops at 1234567.
        if (n > 1000000) break;  // no version has more digits
    }
    return n;
}

// Separates an absent row from a failed look-up: kConfigNoValue sets missing and returns success,
// any other failure is returned with missing false.
ZQRC readText(const char* name, ZQSTRING& value, bool& missing) {
    ZQRC rc;
    value = ZQConfiguration::getValueString(COMP_QMD, name, rc);
    missing = rc == zqcode::kConfigNoValue;
    return missing ? ZQRC() : rc;
}

ZQRC writeText(const char* name, const ZQSTRING& value) {
    ZQConfiguration* config = ZQConfiguration::getInstance();
    (void)config->setValueString(COMP_QMD, name, value, ZQSTRING());
    return config->writeVariable(COMP_QMD, name);
}

// Deletes the identity rows of the configuration table (none is no failure).
ZQRC forgetIdentity(ZQOdbcConnect& c, const ZQSTRING& prefix) {
    ZQSTRING table;
    if (ZQRC rc = c.dialect().qualify(prefix, "configuration", table); rc != 0) return rc;
    ZQRC rc;
    ZQOdbcCursor* cursor = c.getCursor(1, rc);
    if (rc != 0) return rc;
    // Each call runs only if the one before succeeded, but the cursor is dropped either way.
    rc = cursor->prepare(" DELETE FROM " + table + " where name = ? ");
    if (rc == 0) rc = cursor->bindCharsCopy(1, "CONTROLDATABASEID", 64);
    if (rc == 0) rc = cursor->executeIgnoreNDF();
    (void)c.dropCursor(1);
    return rc;
}

// The database is already at the current level, so unlike the upgrades this records none at the
// end.
ZQRC refresh(ZQOdbcConnect& c, const ZQSTRING& prefix, AgentSite& site) {
    // The rebuilds get a char pointer into this string, which must therefore live until they have
    // run.
    const std::string prefix8 = prefix.toAscii().c_str();
    Sequence s(c, prefix);
    s.then("migrateUserPasswords", migrateUserPasswords);
    for (const char* table : {"DATARESOURCE", "ATTRIBUTE", "KEY"})
        s.then(std::string("MoveDataCreateNewTableR6 ") + table,
               [&] { return MoveDataCreateNewTableR6(&c, prefix8.c_str(), table); });
    // The six indexes belong to the three tables just rebuilt, two to each; one that exists
    // already counts as done. S14 must precede S17: it deletes the maps that no step owns, and S17
    // then deletes the Attr_TO_MapIn_Rel rows whose map is gone.
    s.statements({S::I1, S::I2, S::I3, S::I4, S::I5, S::I6, S::S14})
        .then("findDefaultAgentSite", [&] { return findDefaultAgentSite(site); })
        .then("refreshProgramGroups", [&] { return refreshProgramGroups(site); })
        .statements({S::S17, S::S18});
    return s.result();
}

ZQRC fullUpgrade(ZQOdbcConnect& c, const ZQSTRING& prefix, const ZQSTRING& database, const ZQSTRING& userId,
                 const ZQSTRING& password) {
    ZQSTRING installPath;
    Sequence s(c, prefix);
    // The refusal comes before the first step that writes. The identity check marks
    // CONTROLDATABASEID ahead of upgradeControlTables, which also needs the install path read just
    // before it. S10 finds stray correlations through their relations, so S11, S12 and S16, which
    // clear relations left without a correlation, must follow it. The level is recorded last, and
    // so only when every earlier step succeeded.
    s.then("refuseCurrentWithoutLevel", [&] { return refuseCurrentWithoutLevel(c, prefix); })
        .then("checkEngineIdentity", [&] { return checkEngineIdentity(c, prefix); })
        .then("ReadRegValueCurrentVersion", [&] { return readInstallPath(installPath); })
        .then("upgradeControlTables",
              [&] { return upgradeControlTables(c, prefix, installPath, database, userId, password); })
        .then("migrateUserPasswords", migrateUserPasswords)
        .statements({S::S1, S::S2, S::S3, S::S4, S::S5, S::S6})
        .then("migrateSourceConnectStrings", migrateSourceConnectStrings)
        .statements({S::S7, S::S8, S::S9, S::S10, S::S11, S::S12, S::S13, S::S14, S::S15, S::S16, S::S17})
        .then("recordLevel", [] { return qmd::recordLevel(kCurrentLevel); });
    return s.result();
}

ZQRC releaseEightUpgrade(ZQOdbcConnect& c, const ZQSTRING& prefix, const ZQSTRING& database,
                         const ZQSTRING& userId, const ZQSTRING& password, AgentSite& site) {
    Sequence s(c, prefix);
    // S19 selects steps by population type 12, so it must run before S21 rewrites that type. S21
    // reads the progfuncid that S20 sets, and S22 the type that S21 sets. The release-8 columns
    // come in two parts, K1 to K11 before the programs are refreshed and K12 to K15 after
    // migrateR8.
    s.then("migrateUserPasswords", migrateUserPasswords)
        .statements({S::S1, S::S19})
        .then("moveUserProgramsToCompanionGroups", moveUserProgramsToCompanionGroups)
        .statements({S::S20, S::S21, S::S22, S::S23})
        .columns(1, 11)
        .then("findDefaultAgentSite", [&] { return findDefaultAgentSite(site); })
        .then("refreshRelease8Programs", [&] { return refreshRelease8Programs(site); })
        .then("migrateR8", [&] { return migrateR8(&c, prefix, database, userId, password); })
        .columns(12, 15)
        .then("renameBuiltInPrograms", renameBuiltInPrograms)
        .statements({S::S2, S::S3})
        .then("renameBuiltInGroups", renameBuiltInGroups)
        .statements({S::S4, S::S5, S::S6})
        .then("migrateSourceConnectStrings", migrateSourceConnectStrings)
        .statements({S::S7, S::S8, S::S24, S::S25, S::S9, S::S10, S::S11, S::S12, S::S13, S::S14, S::S15,
                     S::S16})
        .then("refreshProgramGroups", [&] { return refreshProgramGroups(site); })
        .statements({S::S17, S::S18})
        .then("recordLevel", [] { return qmd::recordLevel(kCurrentLevel); });
    return s.result();
}

// The sequence of the level, with its commit; a failure rolls the whole
// migration back (the configuration rows included).
ZQRC runSequence(MigrationSequence sequence, ZQOdbcConnect& c, const ZQSTRING& prefix, const ZQSTRING& database,
                 const ZQSTRING& userId, const ZQSTRING& password) {
    AgentSite site;  // the default agent site, for the steps that hand it to the creators
    ZQRC rc = wipeFreedControlFileSpace(c, prefix);  // replaced secrets leave no copy in the file
    if (rc == 0) switch (sequence) {
            case MigrationSequence::Refresh: rc = refresh(c, prefix, site); break;
            case MigrationSequence::FullUpgrade: rc = fullUpgrade(c, prefix, database, userId, password); break;
            case MigrationSequence::ReleaseEightUpgrade:
                rc = releaseEightUpgrade(c, prefix, database, userId, password, site);
                break;
            case MigrationSequence::InvalidLevel: rc = invalidLevel(); break;
        }
    // On a failure the work is left uncommitted here, and migrateControlDatabase rolls it back.
    if (rc == 0) rc = c.commit();
    return rc;
}

}  // namespace

void setMigrationStepTimes(MigrationStepTimes observer) { stepTimes() = std::move(observer); }

MigrationSequence migrationSequenceOf(const ZQSTRING& level) {
    for (const LevelRow& row : kLevels)
        if (level == ZQSTRING(row.level)) return row.sequence;
    return MigrationSequence::InvalidLevel;
}

ZQRC checkEngineIdentity(ZQOdbcConnect& connection, const ZQSTRING& prefix, IdentityChange change) {
    ZQSTRING recordedType, recordedVersion;
    bool typeMissing = false, versionMissing = false;
    if (ZQRC rc = readText("DBTYPE", recordedType, typeMissing); rc != 0) return rc;
    ZQRC rc;
    const ZQSTRING engine = connection.getDBType(rc);
    if (rc != 0) return rc;
    const ZQSTRING version = connection.getDBVersion(rc);
    if (rc != 0) return rc;
    if (rc = readText("DBVERSION", recordedVersion, versionMissing); rc != 0) return rc;
    // Only the leading numbers count: 08.01 against 08.02 is 8 and 8, no change, while 07.02
    // against 08.02 is a new major version. Another engine name is not one, so with both rows
    // there nothing is written.
    const bool newMajor = recordedType == engine && majorVersion(recordedVersion) != majorVersion(version);
    if (!typeMissing && !versionMissing && !newMajor) return ZQRC();
    if (change == IdentityChange::Forget) {
        rc = forgetIdentity(connection, prefix);
    } else {
        ZQSTRING id;
        bool idMissing = false;
        if (rc = readText("CONTROLDATABASEID", id, idMissing); rc != 0) return rc;
        if (!idMissing) rc = writeText("CONTROLDATABASEID", "MIGRATE");
    }
    if (rc == 0) rc = writeText("DBTYPE", engine);
    if (rc == 0) rc = writeText("DBVERSION", version);
    return rc;
}

ZQRC migrateControlDatabase(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                            const ZQSTRING& password, const ZQSTRING& mode) {
    const int install = mode == ZQSTRING("INSTALL") ? 1 : 0;
    ZQOdbcConnect& c = ZQOdbc::getEnv()->connections[0];
    // Has to come first: it connects and loads the configuration from which the level is read
    // below. CallersUnit leaves the connection in manual commit, so these rows commit or roll back
    // with the sequence.
    ZQRC rc = upgradeConfiguration(database, prefix, userId, password, install, RowWriteUnit::CallersUnit);
    ZQSTRING level;
    if (rc == 0) {
        ZQRC read;
        level = ZQConfiguration::getValueString(COMP_QMD, "MIGRATELEVEL", read);  // a missing row: no level
        rc = runSequence(migrationSequenceOf(level), c, prefix, database, userId, password);
    }
    if (rc != 0) {
        // The configuration step can fail before there is a connection, and then there is nothing
        // to roll back.
        if (c.state() >= ZQOdbcConnect::Connected) (void)c.rollback();  // the failure is the one reported
        return rc;
    }
    // Out of the unit of work, in the connection's automatic commit again:
    // the embedded control file keeps no page image of a replaced secret in
    // its write-ahead log.
    (void)c.connectOptionAuto();
    (void)foldMigratedControlFile(c, prefix);
    (void)c.disconnect();
    // level still holds the text read before the sequence ran, so the newly recorded
    // MIGRATELEVEL80 does not hide a full upgrade here. The migration is committed by now: a
    // failure to free the environment is returned but undoes nothing.
    if (migrationSequenceOf(level) == MigrationSequence::FullUpgrade) return freeEnvironment();
    return ZQRC();
}
