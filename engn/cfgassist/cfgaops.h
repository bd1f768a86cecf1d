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
// The attach record of the session's remote system (its address only when
// `withAddress`), wiped when it goes: it holds the remote password.
struct SessionAttach : cfgAttachDasInfo {
    explicit SessionAttach(const cfgSession& session, bool withAddress = true);
    ~SessionAttach();
    SessionAttach(const SessionAttach&) = delete;
    SessionAttach& operator=(const SessionAttach&) = delete;
};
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
// The server configuration tasks (servertasks.cpp).
int serverSpmParms(cfgSession&, void* data, int, sqlca&);
int serverUpdateSpmParms(cfgSession&, void* data, int, sqlca&);
int serverValues(cfgSession&, void* data, int, sqlca&);
int serverVerifyValues(cfgSession&, void* data, int, sqlca&);
int serverApplyValues(cfgSession&, void* data, int, sqlca&);
int serverGenerateProfile(cfgSession&, void* data, int, sqlca&);
int serverUpdateKvtcomm(cfgSession&, void* data, int, sqlca&);
int serverTestConnect(cfgSession&, void* data, int, sqlca&);
void clearServerValues(void* data);
void clearSpmRequest(void* data);
// The KVTCOMM value of a protocol mask: 2 TCPIP, 1 NETBIOS, 4 APPC,
// 8 IPXSPX, 16 NPIPE, in that order, comma-separated.
std::string protocolList(int32_t mask);
int testClpList(cfgSession& session, void* data, int, sqlca& ca);
int testOdbcList(cfgSession& session, void* data, int, sqlca& ca);
int testAdoList(cfgSession& session, void* data, int, sqlca& ca);
int testOledbList(cfgSession& session, void* data, int, sqlca& ca);

// Code 60: the sixteen loads of the session's caches in order.
int reloadSession(cfgSession& session, void*, int, sqlca& ca);

// The database-manager configuration: the session's list read (91), reset
// and read (92) and copied out (14, "cfggDbm"), a parameter changed (93),
// a parameter's information (151, "cfggDbmI"), and lists read for the
// caller (152 the defaults, 153 while attached).
int readDbmConfig(cfgSession& session, void*, int, sqlca& ca);
int resetDbmConfig(cfgSession& session, void*, int, sqlca& ca);
int resetThenReadDbmConfig(cfgSession& session, void*, int, sqlca& ca);
int copyDbmConfig(cfgSession& session, void* data, int, sqlca& ca);
int changeDbmParameter(cfgSession& session, void* data, int, sqlca& ca);
int dbmParameterInfo(cfgSession& session, void* data, int, sqlca& ca);
int readDbmDefaults(cfgSession& session, void* data, int, sqlca& ca);
int readDbmAttached(cfgSession& session, void* data, int, sqlca& ca);

// A database's configuration: the session's list loaded (209, and through
// a connection 232) and copied out (206, 227), lists read for the caller
// (203 the defaults; through a connection 205, and at its node 226, 230),
// a parameter changed (204, and through a connection 228) and a
// parameter's information (207).
int loadDbConfig(cfgSession& session, void* data, int, sqlca& ca);
int loadDbConfigConnected(cfgSession& session, void* data, int, sqlca& ca);
int copyDbConfig(cfgSession& session, void* data, int, sqlca& ca);
int readDbDefaults(cfgSession& session, void* data, int, sqlca& ca);
int readDbConnected(cfgSession& session, void* data, int, sqlca& ca);
int readDbConnectedAtNode(cfgSession& session, void* data, int, sqlca& ca);
int changeDbParameter(cfgSession& session, void* data, int, sqlca& ca);
int changeDbParameterConnected(cfgSession& session, void* data, int, sqlca& ca);
int dbParameterInfo(cfgSession& session, void* data, int, sqlca& ca);

// The registry variables of a scope (the kind: 7, 8 or 9): load (197,
// 198), copy out (66 to 68, "cfggReg"), set (69, "cfgaRegV"), change (70,
// "cfgcRegV"), delete (127 to 129, "cfgdRegV"), delete every cached one
// (144, 145), and the names the engine knows (111).
int loadRegistry(cfgSession& session, void*, int scope, sqlca& ca);
int copyRegistry(cfgSession& session, void* data, int scope, sqlca& ca);
int setRegistryVariable(cfgSession& session, void* data, int, sqlca& ca);
int changeRegistryVariable(cfgSession& session, void* data, int, sqlca& ca);
int deleteRegistryVariable(cfgSession& session, void* data, int scope, sqlca& ca);
int deleteAllRegistryVariables(cfgSession& session, void*, int scope, sqlca& ca);
int readRegistryNames(cfgSession& session, void* data, int, sqlca& ca);

// The CLI/ODBC data sources of a kind (2 system, 1 user): read (95, 96),
// reset (97, 98), names and aliases (99, 100), add (101, 102), remove (103,
// 104), change (105, 106), one (108, 109), all (217, 218), and the merge of
// an optimisation set (185 user, 186 system).
int readCliSources(cfgSession& session, void*, int kind, sqlca& ca);
int resetCliSources(cfgSession& session, void*, int kind, sqlca& ca);
int listCliSources(cfgSession& session, void* data, int kind, sqlca& ca);
int addCliSource(cfgSession& session, void* data, int kind, sqlca& ca);
int removeCliSource(cfgSession& session, void* data, int kind, sqlca& ca);
int changeCliSource(cfgSession& session, void* data, int kind, sqlca& ca);
int getCliSource(cfgSession& session, void* data, int kind, sqlca& ca);
int copyCliSources(cfgSession& session, void* data, int kind, sqlca& ca);
int optimizeCliSource(cfgSession& session, void* data, int kind, sqlca& ca);

// The local protocols: the reads into the session (137 TCP/IP, 158
// NetBIOS, 162 named pipes, 164 APPC), the copies out (134 the flags, 135,
// 157, 161, 163, 201 the APPC modes, 202 the APPC link list's header), the
// one-call family (138, 212, 139, 140, 216), the calls in every mode (136,
// 181, 182, 184), the forwarded request (215), the NetBIOS name checks
// (213, 165) and the saves (166 NetBIOS, 38 APPC, 39 local APPC).
int readTcpip(cfgSession& session, void*, int, sqlca& ca);
int readNetbios(cfgSession& session, void*, int, sqlca& ca);
int readNpipe(cfgSession& session, void*, int, sqlca& ca);
int readAppc(cfgSession& session, void*, int, sqlca& ca);
int getProtocolFlags(cfgSession& session, void* data, int, sqlca& ca);
int getTcpip(cfgSession& session, void* data, int, sqlca& ca);
int getNetbios(cfgSession& session, void* data, int, sqlca& ca);
int getNpipe(cfgSession& session, void* data, int, sqlca& ca);
int getAppc(cfgSession& session, void* data, int, sqlca& ca);
int getAppcModes(cfgSession& session, void* data, int, sqlca& ca);
int getAppcLinkHeader(cfgSession& session, void* data, int, sqlca& ca);
int addServicesEntry(cfgSession& session, void* data, int, sqlca& ca);
int verifyServicesEntry(cfgSession& session, void* data, int, sqlca& ca);
int deleteServicesEntry(cfgSession& session, void* data, int, sqlca& ca);
int getPortNumber(cfgSession& session, void* data, int, sqlca& ca);
int readAppcValues(cfgSession& session, void* data, int, sqlca& ca);
int getIpAddress(cfgSession& session, void* data, int, sqlca& ca);
int defaultTcpip(cfgSession& session, void* data, int, sqlca& ca);
int defaultNetbios(cfgSession& session, void* data, int, sqlca& ca);
int defaultAppc(cfgSession& session, void* data, int, sqlca& ca);
int forwardProtocolRequest(cfgSession& session, void* data, int, sqlca& ca);
int verifyNetbiosName(cfgSession& session, void* data, int, sqlca& ca);
int generateNetbiosName(cfgSession& session, void* data, int, sqlca& ca);
int saveNetbios(cfgSession& session, void* data, int, sqlca& ca);
int saveAppc(cfgSession& session, void* data, int, sqlca& ca);
int saveLocalAppc(cfgSession& session, void* data, int, sqlca& ca);
// Code 38's work on a node's APPC connection values: locally verified and
// saved with this machine's local values, in remote mode forwarded as code
// 38, in system-only mode nothing (0).
int cfgApplyAppc(cfgSession& session, cfgbAPPC& appc, sqlca& ca);

// Code 223 ("cfgdAlia"): a database alias uncatalogued with the DCS entry,
// the node and the data source that only it used.
int deleteAlias(cfgSession& session, void* data, int, sqlca& ca);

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

// The configuration profile: the export (47, 150, "cfgExpP"), the read
// into the session (4, "cfgrprof"), its contents (107, 147), the catalogue
// of one of its databases (112, "cfgcProf").
int exportProfile(cfgSession& session, void* data, int, sqlca& ca);
int readProfile(cfgSession& session, void* data, int, sqlca& ca);
// The read of code 4 on this machine, in every mode (discovery's read).
int readProfileFile(cfgSession& session, cfgProfile& profile, sqlca& ca);
int profileContents(cfgSession& session, void* data, int, sqlca& ca);
int catalogFromProfile(cfgSession& session, void* data, int, sqlca& ca);
// Whether a node of a profile reaches the same place as a catalogued one:
// the same protocol with the same details (texts without regard to case).
bool sameNodeDetails(const cfgNode& a, const cfgNode& b);
// The imports of the session's profile: code 48 (cfgImpP) as a client,
// code 143 as a server with the caller's selection (null selects nothing).
// 0 when every step held, else the warning CFGICA_RC_IMPORT_INCOMPLETE.
int importClientProfile(cfgSession& session, void*, int, sqlca& ca);
int importServerProfile(cfgSession& session, void* data, int, sqlca& ca);
int cfgImportClientProfile(cfgSession& session, sqlca& ca);
int cfgImportServerProfile(cfgSession& session, const cfgProfiled* selection, sqlca& ca);
// The node sections ("NODE>...") that no database section names by its
// second part, copied in file order into a new list at `result` (null
// when none qualifies, and always when the profile has no database
// section). 0, or -3004 when memory runs out.
int cfgCollectNodeSections(cfgSession& session, cfgList<cfgGroup>** result);

// Discovery: the systems read (77) and copied out (17, "cfgDscvS"), one
// system discovered (146) and the entries of one instance (148, "cfgqDscv").
int readDiscoveredSystems(cfgSession& session, void*, int, sqlca& ca);
int copyDiscoveredSystems(cfgSession& session, void* data, int, sqlca& ca);
int discoverSystem(cfgSession& session, void* data, int, sqlca& ca);
int discoveredInstance(cfgSession& session, void* data, int, sqlca& ca);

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
