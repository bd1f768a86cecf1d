#include "loggersetup.h"

#include "ControlTables.h"
#include "ZQConfiguration.h"
#include "ZQOdbcConnect.h"
#include "failureorigin.h"
#include "sqlerrors.h"
#include "zqcodes.h"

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

ZQRC addText(const char* name, const ZQSTRING& value) {
    ZQRC rc;
    ZQConfiguration::getValueString(COMP_LOG, name, rc);
    if (rc != zqcode::kConfigNoValue) return ZQRC();
    ZQConfiguration* config = ZQConfiguration::getInstance();
    rc = config->setValueString(COMP_LOG, name, value, ZQSTRING());
    return rc == 0 ? config->storeNewVariable(COMP_LOG, name) : rc;
}

ZQRC addNumber(const char* name, int value) {
    ZQRC rc;
    ZQConfiguration::getValueInt(COMP_LOG, name, rc);
    if (rc != zqcode::kConfigNoValue) return ZQRC();
    ZQConfiguration* config = ZQConfiguration::getInstance();
    rc = config->setValueInt(COMP_LOG, name, value, ZQSTRING());
    return rc == 0 ? config->storeNewVariable(COMP_LOG, name) : rc;
}

}  // namespace

ZQRC setUpLoggerDatabase(const ZQSTRING& database, const ZQSTRING& qualifier,
                         const ZQSTRING& userId, const ZQSTRING& password) {
    ZQRC rc = createTables(database, qualifier, userId, password);
    if (rc == 0) rc = ZQConfiguration::init(database, qualifier, userId, password, 0);
    if (rc == 0) rc = addLoggerConfiguration();
    return rc;
}

ZQRC addLoggerConfiguration() {
    ZQSTRING host;
    readLocalHostName(host);
    ZQRC rc = addText("LOGSERVICENAME", "zqlogger");
    if (rc == 0) rc = addText("LOGHOSTNAME", host);
    if (rc == 0) rc = addNumber("LOGPURGELIMIT", 1000);
    if (rc == 0) rc = addNumber("TRACELVL", 0);
    if (rc == 0) rc = addNumber("ALERTONERROR", 0);
    if (rc == 0) rc = addText("ALERTONERRORCL", " ");
    return rc;
}
