#include "loggersetup.h"

#include "ControlTables.h"
#include "ZQConfiguration.h"
#include "ZQOdbcConnect.h"
#include "configurationrows.h"
#include "failureorigin.h"
#include "sqlerrors.h"

namespace {

// Creates the common tables and their indexes unless the configuration
// table exists already.
ZQRC createTables(const ZQSTRING& database, const ZQSTRING& qualifier, const ZQSTRING& userId,
                  const ZQSTRING& password) {
    ZQOdbcConnect connection;
    ZQRC rc = connection.connect(database, userId, password, 0);
    if (rc == 0) rc = connection.openSchema(qualifier);
    if (rc == 0) {
        rc = createCommonTables(connection, qualifier);
        if (rc == 0) rc = createCommonIndx(connection, qualifier);
        else if (rc.GetSecondaryCode() == kSqlObjectExists) rc = ZQRC();
    }
    if (rc == 0) rc = connection.commit();
    (void)connection.disconnect();  // the tables are there or not: that is the result
    return rc;
}

// The logger's rows of the configuration's vocabulary, all of component Log.
constexpr const char* kLoggerRows[] = {"LOGSERVICENAME", "LOGHOSTNAME", "LOGPURGELIMIT",
                                       "TRACELVL",       "ALERTONERROR", "ALERTONERRORCL"};

}  // namespace

ZQRC setUpLoggerDatabase(const ZQSTRING& database, const ZQSTRING& qualifier,
                         const ZQSTRING& userId, const ZQSTRING& password) {
    ZQRC rc = createTables(database, qualifier, userId, password);
    if (rc == 0) rc = ZQConfiguration::init(database, qualifier, userId, password, 0);
    if (rc == 0) rc = addLoggerConfiguration();
    return rc;
}

ZQRC addLoggerConfiguration() {
    ConfigurationDefaults defaults;
    readLocalHostName(defaults.hostName);
    ZQRC rc;
    for (const char* name : kLoggerRows)
        if (rc == 0) rc = storeMissingDefault(COMP_LOG, name, defaults);
    return rc;
}
