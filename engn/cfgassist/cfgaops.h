// The operations behind the function codes, each with the session, the
// call's data, the kind that the table passes (a data-source kind or a
// registry scope; 0 for none) and the call's sqlca, and the session-wide
// helpers they share.
#pragma once

#include <cstdint>
#include <string>

#include "cfgsession.h"
#include "cfgtests.h"
#include "sqlca.h"

namespace cfga {

using Operation = int (*)(cfgSession& session, void* data, int kind, sqlca& ca);

// The process's session, null before code 0 and after code 1.
cfgSession* currentSession();
// The sqlca of the last cfgica call that ended, as its texts were made
// from it (for tests: the caller sees only the result and the texts).
sqlca lastCallStatusForTests();

// Code 0 without a session: makes the session and initialises it (its
// result); the session stays also when the initialisation fails. -3004
// when the record itself cannot be had (there is no session then).
int startSession(void* data, sqlca& ca);
// The initialisation of code 0 over the instance descriptor.
int cfgInit(cfgSession& session, cfgSysInst* descriptor, sqlca& ca);
// The platform family of a platform number: 1, 2 or 0.
int32_t platformFamily(int platform);

// Hands a request to the administration server of the session's remote
// system (cfgClient), with the attach record of the session; the server's
// texts go into the session's buffers when it failed without an sqlcode.
int forwardRequest(cfgSession& session, int32_t code, void* data, sqlca& ca);
void storeRemoteMessages(cfgSession& session, const char* message, const char* help);

// The separator a folder is written with: '\\' when it holds one and no
// '/', else '/'; and `name` in the folder with it.
char separatorOf(const char* folder);
std::string inFolder(const char* folder, const char* name);

// The session's codes.
int sessionAlreadyStarted(cfgSession&, void*, int, sqlca&);
int endSession(cfgSession& session, void*, int, sqlca&);
int setLocalMode(cfgSession& session, void*, int, sqlca&);
int setSystemMode(cfgSession& session, void*, int, sqlca&);
int setRemoteMode(cfgSession& session, void*, int, sqlca&);
int ldapLogOn(cfgSession& session, void* data, int, sqlca& ca);
int ldapLogOff(cfgSession& session, void*, int, sqlca&);
int refreshEnvironment(cfgSession& session, void*, int, sqlca& ca);

// Instances and valid parameters.
int switchInstance(cfgSession& session, void* data, int, sqlca& ca);
int currentInstance(cfgSession& session, void* data, int, sqlca& ca);
int readInstances(cfgSession& session, void*, int, sqlca& ca);
int copyInstances(cfgSession& session, void* data, int, sqlca& ca);
int validParameters(cfgSession& session, void* data, int, sqlca& ca);

// Connection tests, password change and bind.
int connectTest(cfgSession& session, void* data, int, sqlca& ca);
int listBindFiles(cfgSession& session, void* data, int, sqlca& ca);
int bindPackages(cfgSession& session, void* data, int, sqlca& ca);
int disconnectTest(cfgSession& session, void* data, int, sqlca& ca);
int changePassword(cfgSession& session, void* data, int, sqlca& ca);
int testCliList(cfgSession& session, void* data, int, sqlca& ca);
int testClpList(cfgSession& session, void* data, int, sqlca& ca);
int testOdbcList(cfgSession& session, void* data, int, sqlca& ca);
int testAdoList(cfgSession& session, void* data, int, sqlca& ca);
int testOledbList(cfgSession& session, void* data, int, sqlca& ca);

// The database-manager configuration list of the session.
int readDbmConfig(cfgSession& session, void*, int, sqlca& ca);
int resetDbmConfig(cfgSession& session, void*, int, sqlca& ca);
int resetThenReadDbmConfig(cfgSession& session, void*, int, sqlca& ca);

// The ODBC optimisation sets, through the class library.
int odbcOptimizeList(cfgSession& session, void* data, int, sqlca& ca);

// The node directory (kind 0) and the administration node directory (kind
// 1) in the session's caches: reset (83, 84), read (74, 82), add (9, 141;
// 80, 142: "cfgaNode", "cfgaANod"), delete (11, 33: "cfgdNode",
// "cfgdANod"), change (63, 81), copy out (62, 25) and match (220, 221).
int resetNodeDirectory(cfgSession& session, void*, int kind, sqlca& ca);
int readNodeDirectory(cfgSession& session, void*, int kind, sqlca& ca);
int addNode(cfgSession& session, void* data, int kind, sqlca& ca);
int deleteNode(cfgSession& session, void* data, int kind, sqlca& ca);
int changeNode(cfgSession& session, void* data, int kind, sqlca& ca);
int copyNodes(cfgSession& session, void* data, int kind, sqlca& ca);
int matchNodes(cfgSession& session, void* data, int kind, sqlca& ca);

// The system database directory in the session's cache: reset (85), read
// (73), copy out (2), uncatalogue (10, "cfgdDB"), catalogue (8, 231,
// "cfgaDb"), change (72); and the directories that are read without the
// cache: at a path (50) and of another instance (110).
int resetDatabaseDirectory(cfgSession& session, void*, int, sqlca& ca);
int readDatabaseDirectory(cfgSession& session, void*, int, sqlca& ca);
int copyDatabases(cfgSession& session, void* data, int, sqlca& ca);
int deleteDatabase(cfgSession& session, void* data, int, sqlca& ca);
int addDatabase(cfgSession& session, void* data, int, sqlca& ca);
int changeDatabase(cfgSession& session, void* data, int, sqlca& ca);
int readDatabaseDirectoryAtPath(cfgSession& session, void* data, int, sqlca& ca);
int readDatabaseDirectoryOfInstance(cfgSession& session, void* data, int, sqlca& ca);

// LDAP registration, in local mode only: nodes (190, 193, 199, 200
// register; 191, 195 deregister from the node and the administration node
// cache; 192, 194 change) and databases (188 register, 189 deregister, 229
// change), with the caches kept in step.
int ldapRegisterNode(cfgSession& session, void* data, int, sqlca& ca);
int ldapDeregisterNode(cfgSession& session, void* data, int kind, sqlca& ca);
int ldapChangeNode(cfgSession& session, void* data, int, sqlca& ca);
int ldapRegisterDatabase(cfgSession& session, void* data, int, sqlca& ca);
int ldapDeregisterDatabase(cfgSession& session, void* data, int, sqlca& ca);
int ldapChangeDatabase(cfgSession& session, void* data, int, sqlca& ca);
// The node fields of an LDAP request from `node`, under the name `name`,
// with the session's bind name and password.
void fillNodeRequest(cfgbLDAP& request, const cfgNode& node, const char* name, const cfgSession& session);

// The DCS directory in the session's cache: read (86), reset (87), copy
// out (90), add (88, 149, "cfgaDCS"), delete (89, "cfgdDCS"), change (45).
int readDcsDirectory(cfgSession& session, void*, int, sqlca& ca);
int resetDcsDirectory(cfgSession& session, void*, int, sqlca& ca);
int copyDcsEntries(cfgSession& session, void* data, int, sqlca& ca);
int addDcsEntry(cfgSession& session, void* data, int, sqlca& ca);
int deleteDcsEntry(cfgSession& session, void* data, int, sqlca& ca);
int changeDcsEntry(cfgSession& session, void* data, int, sqlca& ca);

// The ODBC data sources of a kind (2 system, 1 user) in the session's
// caches: read (113, 114), copy out (115, 116), reset (117, 118), add (119,
// 120, "cfgaODBC"), remove (121, 122, "cfguODBC"), get one (123, 124) and
// rename (125, 126).
int readOdbcSources(cfgSession& session, void*, int kind, sqlca& ca);
int copyOdbcSources(cfgSession& session, void* data, int kind, sqlca& ca);
int resetOdbcSources(cfgSession& session, void*, int kind, sqlca& ca);
int addOdbcSource(cfgSession& session, void* data, int kind, sqlca& ca);
int removeOdbcSource(cfgSession& session, void* data, int kind, sqlca& ca);
int getOdbcSource(cfgSession& session, void* data, int kind, sqlca& ca);
int renameOdbcSource(cfgSession& session, void* data, int kind, sqlca& ca);

// The release codes: `data` is the list or block itself.
int releasePlainList(cfgSession&, void* data, int, sqlca&);
int releaseNodeList(cfgSession&, void* data, int, sqlca&);
int releaseStringList(cfgSession&, void* data, int, sqlca&);
int releaseAliasList(cfgSession&, void* data, int, sqlca&);
int releaseParameterList(cfgSession&, void* data, int, sqlca&);
int releaseCliDsn(cfgSession&, void* data, int, sqlca&);
int releaseBlock(cfgSession&, void* data, int, sqlca&);
int releaseCliDsnList(cfgSession&, void* data, int, sqlca&);

// Code 47 in local and system-only mode, and code 150 in every mode: the
// export request's switches that the export always takes.
void presetFullExport(void* data);
void presetSelectedExport(void* data);
// Codes 190, 193, 199 and 200: the node entry is registered through LDAP;
// 193 and 200 name an administration node.
void markLdapNode(void* data);
void markLdapAdminNode(void* data);

}  // namespace cfga
