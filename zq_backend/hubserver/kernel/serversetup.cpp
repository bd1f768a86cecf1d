/*
 * Prepares the control database and the service parameters. setUpServerDatabase commits the schema
 * by itself first, then passes the rows of kServerRows to storeMissingDefault and commits again,
 * so a failing row leaves the schema in place. The first failure stops the later steps and is
 * returned. The SQL work goes through connections[0] of the shared ZQOdbc environment, which must
 * be connected beforehand.
 */
#include "serversetup.h"

#include <string_view>

#include "ZQIniFile.h"
#include "ZQOdbc.h"
#include "configurationrows.h"
#include "controlddl.h"
#include "controlindexes.h"
#include "failureorigin.h"
#include "sqlerrors.h"

namespace {

ZQOdbcConnect& connection() { return ZQOdbc::getEnv()->connections[0]; }

// The server's rows of the configuration's vocabulary.
struct ServerRow {
    ComponentEnum component;
    const char* name;
};
constexpr ServerRow kServerRows[] = {
    {COMP_QMD, "TRACELVL"},          {COMP_ZQODBC, "TRACELVL"},        {COMP_RTK, "TRACELVL"},
    {COMP_AGENT, "TRACELVL"},        {COMP_RTK, "KERNELSERVICENAME"}, {COMP_RTK, "DAEMONSERVICENAME"},
    {COMP_RTK, "AGENTMODULE"},       {COMP_RTK, "AGENTSTARTSTOPTO"},  {COMP_RTK, "KERNELHOSTNAME"},
    {COMP_RTK, "INITSCHEDULEMODE"},
};

// The metadata schema, unless its first table is there already.
ZQRC createSchema(const ZQSTRING& prefix) {
    ZQRC rc = createTables(connection(), prefix);
    // An existing table is the normal case on a prepared database: the rollback ends the failed
    // transaction, its result is returned, and createIndx is not called.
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
    ConfigurationDefaults defaults;
    readLocalHostName(defaults.hostName);
    for (const ServerRow& row : kServerRows) {
        if (rc != 0) break;
        // Only AGENTMODULE has a value that the caller supplies; the other rows pass null. The
        // string_view compares the text, not the pointers.
        const bool agent = std::string_view(row.name) == "AGENTMODULE";
        rc = storeMissingDefault(row.component, row.name, defaults, agent ? &agentModule : nullptr);
    }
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
