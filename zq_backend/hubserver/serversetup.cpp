/*
 * Creates the metadata schema and adds the server's configuration rows that are missing. Each row
 * goes through addText or addNumber, which ask missing first, so a value already configured is not
 * overwritten. createSchema commits by itself before the first row is written, and a last commit
 * covers the rows. The steps are chained on rc: after a failure the later ones are skipped and its
 * code is returned.
 */
#include "serversetup.h"

#include "ZQConfiguration.h"
#include "ZQIniFile.h"
#include "ZQOdbc.h"
#include "controlddl.h"
#include "controlindexes.h"
#include "failureorigin.h"
#include "sqlerrors.h"
#include "zqcodes.h"

namespace {

ZQOdbcConnect& connection() { return ZQOdbc::getEnv()->connections[0]; }

// Only the return code matters here, the text read is dropped. Just kConfigNoValue counts as
// missing; with any other result the callers leave the row alone.
bool missing(ComponentEnum component, const char* name) {
    ZQRC rc;
    const ZQSTRING text = ZQConfiguration::getValueString(component, name, rc);
    return rc == zqcode::kConfigNoValue;
}

ZQRC addText(ComponentEnum component, const char* name, const ZQSTRING& value) {
    if (!missing(component, name)) return ZQRC();
    ZQConfiguration* config = ZQConfiguration::getInstance();
    // The value is set in the configuration first, because storeNewVariable receives only the
    // component and the name. If setting fails, nothing is stored.
    ZQRC rc = config->setValueString(component, name, value, ZQSTRING());
    return rc == 0 ? config->storeNewVariable(component, name) : rc;
}

// Works as addText does, for a number, and passes on a short name that is empty unless the caller
// gives one.
ZQRC addNumber(ComponentEnum component, const char* name, int value, const ZQSTRING& shortName = ZQSTRING()) {
    if (!missing(component, name)) return ZQRC();
    ZQConfiguration* config = ZQConfiguration::getInstance();
    ZQRC rc = config->setValueInt(component, name, value, shortName);
    return rc == 0 ? config->storeNewVariable(component, name) : rc;
}

// The metadata schema, unless its first table is there already.
ZQRC createSchema(const ZQSTRING& prefix) {
    ZQRC rc = createTables(connection(), prefix);
    // A table that exists already means the schema is there: the rollback clears the failed
    // statement's transaction, and the index step is left out.
    if (rc != 0 && rc.GetSecondaryCode() == kSqlObjectExists) return connection().rollback();
    if (rc == 0) rc = createIndx(connection(), prefix);
    if (rc != 0) {
        (void)connection().rollback();  // the failure is the result
        return rc;
    }
    return connection().commit();
}

}  // namespace

ZQRC setUpServerDatabase(const ZQSTRING& prefix, const ZQSTRING& agentModule) {
    ZQRC rc = createSchema(prefix);
    ZQSTRING host;
    readLocalHostName(host);
    if (rc == 0) rc = addNumber(COMP_QMD, "TRACELVL", 0);
    if (rc == 0) rc = addNumber(COMP_ZQODBC, "TRACELVL", 0);
    if (rc == 0) rc = addNumber(COMP_RTK, "TRACELVL", 0);
    // The one row here with a short name.
    if (rc == 0) rc = addNumber(COMP_AGENT, "TRACELVL", 0, "D");
    if (rc == 0) rc = addText(COMP_RTK, "KERNELSERVICENAME", "zqkernel");
    if (rc == 0) rc = addText(COMP_RTK, "DAEMONSERVICENAME", "zqd");
    if (rc == 0) rc = addText(COMP_RTK, "AGENTMODULE", agentModule);
    if (rc == 0) rc = addNumber(COMP_RTK, "AGENTSTARTSTOPTO", 30000);
    if (rc == 0) rc = addText(COMP_RTK, "KERNELHOSTNAME", host);
    if (rc == 0) rc = addText(COMP_RTK, "INITSCHEDULEMODE", "MANUAL");
    if (rc == 0) rc = connection().commit();
    return rc;
}

ZQRC writeServiceParameters(const ZQSTRING& database, const ZQSTRING& qualifier, const ZQSTRING& userId,
                            const ZQSTRING& password) {
    ZQIniFile parameters;
    parameters.DatabaseName = database;
    parameters.Qualifier = qualifier;
    parameters.Userid = userId;
    parameters.Password = password;
    return parameters.Write();
}
