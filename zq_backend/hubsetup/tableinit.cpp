/*
 * Creates, migrates and extends a control database in steps that stop at the first failing ZQRC.
 * initAllTables is the junction: its probe of one table leads either to InitCommonTables followed
 * by InitQMDTables, or to the migration. These functions share the first connection of the
 * process-wide ODBC environment, yet each sets up its own session from the database and login it
 * is given, so the probe's connection is closed before they run.
 */
#include "tableinit.h"

#include "ControlTables.h"
#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "controldbcreation.h"
#include "controlddl.h"
#include "controlindexes.h"
#include "controlmigration.h"
#include "defaultconfiguration.h"
#include "defaultobjects.h"
#include "defaulttarget.h"
#include "migrationlevel.h"

namespace {

constexpr int kMissingObject = -204;

// InitCommonTables calls this again after freeEnvironment instead of using the reference it took
// earlier; keep to that when adding steps.
ZQOdbcConnect& controlConnection() { return ZQOdbc::getEnv()->connections[0]; }

// The connect of the operations: the install flag sends no user id and
// password; the prefix is checked and its schema made usable.
ZQRC connectControl(ZQOdbcConnect& c, const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                    const ZQSTRING& password, int installFlag) {
    ZQRC rc = c.connect(database, installFlag ? ZQSTRING() : userId, installFlag ? ZQSTRING() : password,
                        installFlag);
    ZQSTRING schema;
    // Only the check counts here: the quoted name is not used, and openSchema gets the prefix as
    // given, but not before it has passed.
    if (rc == 0) rc = c.dialect().identifier(prefix, schema);
    if (rc == 0) rc = c.openSchema(prefix);
    return rc;
}

// Runs a step and commits it; the first failure is the result.
template <typename Step>
ZQRC committed(ZQOdbcConnect& c, Step step) {
    // A failed commit counts as the step's failure. A failed step is neither committed nor rolled
    // back here; that is left to the caller.
    ZQRC rc = step();
    return rc == 0 ? c.commit() : rc;
}

ZQRC commonTables(ZQOdbcConnect& c, const ZQSTRING& prefix) {
    // Each step is committed by itself, so a failure while the tables or indexes are made does not
    // bring the dropped tables back.
    ZQRC rc = committed(c, [&] { return dropCommonTables(c, prefix); });
    if (rc == 0) rc = committed(c, [&] { return createCommonTables(c, prefix); });
    if (rc == 0) rc = committed(c, [&] { return createCommonIndx(c, prefix); });
    return rc;
}

}  // namespace

ZQRC InitCommonTables(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                      const ZQSTRING& password, const ZQSTRING& logDirectory, int installFlag) {
    ZQConfiguration* config = ZQConfiguration::getInstance();
    ZQOdbcConnect& c = controlConnection();
    ZQRC rc = connectControl(c, database, prefix, userId, password, installFlag);
    if (rc == 0) rc = commonTables(c, prefix);
    if (rc != 0) return rc;
    (void)c.disconnect();
    // This step and initRegi get the database and login rather than the connection, which is
    // closed before them.
    if (rc = storeDefaultConfiguration(database, prefix, userId, password, installFlag); rc != 0) return rc;
    if (rc = freeEnvironment(); rc != 0) return rc;
    if (rc = ZQConfiguration::initRegi(database, prefix, userId, password, 0, installFlag); rc != 0) return rc;
    // Only the exact text "NULL" skips this; an empty folder is stored as an empty value.
    if (logDirectory != ZQSTRING("NULL")) {
        (void)config->setValueString(COMP_LOG, "LOGDIRECTORY", logDirectory, ZQSTRING());
        if (rc = config->storeVariable(COMP_LOG, "LOGDIRECTORY"); rc != 0) return rc;
    }
    (void)controlConnection().disconnect();
    return freeEnvironment();
}

ZQRC InitQMDTables(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                   const ZQSTRING& password, const ZQSTRING& installDirectory, int installFlag) {
    // The steps below use the control connection straight after this call, with no connect of
    // their own.
    ZQRC rc = ZQConfiguration::initRegi(database, prefix, userId, password, 0, installFlag);
    if (rc != 0) return rc;
    ZQOdbcConnect& c = controlConnection();
    ZQSTRING schema;
    if (rc = c.dialect().identifier(prefix, schema); rc != 0) return rc;
    // Manual commit, so that the metadata writes that set savepoints run
    // inside a transaction (which PostgreSQL requires); each step still
    // commits, and a failed one rolls back only its own work.
    if (rc = c.connectOptionManual(); rc != 0) return rc;
    rc = committed(c, [&] { return dropTables(c, prefix); });
    if (rc == 0) rc = committed(c, [&] { return checkEngineIdentity(c, prefix, IdentityChange::Forget); });
    if (rc == 0) rc = committed(c, [&] { return createTables(c, prefix); });
    if (rc == 0) rc = committed(c, [&] { return createIndx(c, prefix); });
    // Neither this step nor the next is handed the connection, though their work is committed on
    // it.
    if (rc == 0) rc = committed(c, [&] { return createObjects(userId, password, installDirectory, prefix); });
    // Written last, so this function records the level only after the tables, indexes and objects
    // are committed.
    if (rc == 0) rc = committed(c, [] { return qmd::recordLevel("MIGRATELEVEL80"); });
    if (rc != 0) {
        (void)c.rollback();  // the failure is the one reported
        return rc;
    }
    (void)c.disconnect();
    return freeEnvironment();
}

ZQRC initAllTables(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                   const ZQSTRING& password, const ZQSTRING& logDirectory, const ZQSTRING& mode) {
    const int install = mode == ZQSTRING("INSTALL") ? 1 : 0;
    (void)ZQConfiguration::getInstance();
    ZQOdbcConnect& c = controlConnection();
    ZQRC rc = connectControl(c, database, prefix, userId, password, install);
    if (rc != 0) return rc;
    ZQSTRING table;
    if (rc = c.dialect().qualify(prefix, "businessview", table); rc != 0) return rc;
    const ZQRC probe = c.executeStmt("SELECT * FROM " + table + " WHERE 1 = 0", 0);
    // Only a missing table may lead on to the creation, which drops tables first. A lost
    // connection or a missing right says nothing about whether the table exists, so it ends the
    // run here.
    if (probe != 0 && probe.GetSecondaryCode() != kMissingObject) return probe;
    (void)c.disconnect();
    // Any nonzero probe that gets this far means the missing table.
    if (probe != 0) {
        // The common tables come first: InitQMDTables begins with initRegi, which InitCommonTables
        // itself calls only after making those tables and storing the default configuration.
        rc = InitCommonTables(database, prefix, userId, password, logDirectory, install);
        if (rc == 0) rc = InitQMDTables(database, prefix, userId, password, mode, install);
    } else {
        rc = migrateControlDatabase(database, prefix, userId, password, mode);
    }
    if (rc != 0) return rc;
    return freeEnvironment();
}

ZQRC CreateDefaultResource(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                           const ZQSTRING& password, const ZQSTRING& sourceDatabase,
                           const ZQSTRING& sourceUserId, const ZQSTRING& sourcePassword,
                           const ZQSTRING& sourceHostName) {
    // Manual commit: the target and its links are one unit of work, and
    // their savepoints need a transaction.
    ZQRC rc = ZQConfiguration::init(database, prefix, userId, password, 1);
    if (rc != 0) return rc;
    ZQOdbcConnect& c = controlConnection();
    rc = createDefaultIR(&c, prefix, sourceDatabase, sourceUserId, sourcePassword, sourceHostName);
    // A failed commit takes the same path as a failed creation: the work is rolled back, and the
    // first failure is returned, not the rollback's result.
    if (rc == 0) rc = c.commit();
    if (rc != 0) {
        (void)c.rollback();
        return rc;
    }
    (void)c.disconnect();
    return freeEnvironment();
}
