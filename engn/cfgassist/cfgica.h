// The configuration library (libcfgassist.so): one entry point, cfgica,
// through which configuration tools read and change the client and server
// configuration of this machine, or of another system through its
// administration server.
//
// A caller names each request by a function code from 0 to 232 (the task
// numbers of the configuration class library) and passes one data pointer
// whose meaning the code fixes. Code 0 opens the process's one session
// (data: a cfgSysInst that receives the current system and instance), codes
// 64, 65 and 76 choose its mode (local, system only, remote), code 1 closes
// it. Every call answers 0, a positive warning or a negative code (the
// library's own below, or those of the class library and the engine), and
// hands back the session's message and help texts of a failure: they stay
// valid until the next call. A code that has no operation, or any code but
// 0 and 1 before code 0, answers CFGICA_RC_INTERNAL.
//
// Calls are serialised: one recursive lock guards the entry, so two
// threads never work on the session at once, and an operation may call the
// entry again on its own thread. Passwords given to the library (the remote
// administration's, LDAP's, the tests') are never traced, logged or put in
// a message token, and the session wipes its copies when they are emptied
// (codes 79, 187) and when it ends.
#pragma once

#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
#include "cfglist.h"
#include "cfgrecords.h"
#include "cfgsettings.h"
#include "cfgtests.h"
#include "cfgtext.h"
extern "C" {
#endif

int cfgica(int32_t code, void* data, char** msgText, char** helpText);

#ifdef __cplusplus
}  // extern "C"
#endif

// The library's own results; their texts are in the catalogues "kvttov.mo"
// (message, with the tokens named) and "kvttovh.mo" (help, by the code's
// absolute value).
#define CFGICA_RC_INTERNAL (-3000)       // an internal condition stopped the operation: %1 the diagnostic number
#define CFGICA_RC_FILE (-3002)           // opening, positioning, reading, writing or closing a file failed
#define CFGICA_RC_NO_MEMORY (-3004)      // memory was not available
#define CFGICA_RC_WRITE (-3005)          // a profile was not written in full
#define CFGICA_RC_PATH_NOT_FOUND (-3017) // a profile's folder does not exist
#define CFGICA_RC_ACCESS_DENIED (-3018)  // a profile's folder may not be written
#define CFGICA_RC_NOT_OPENABLE (-3019)   // a profile's file system cannot take it (I/O error, full, read-only)
#define CFGICA_RC_SHARING (-3020)        // a profile is in use
#define CFGICA_RC_REGISTRY (-3021)      // a registry variable was not written: the sqlca holds the class library's code
#define CFGICA_RC_NOT_FOUND (-3052)      // the entry is not in the session's cached list: %1 the name
#define CFGICA_RC_EXISTS (-3055)         // the entry exists already: %1 the name
#define CFGICA_RC_NO_PROTOCOL (-3061)    // a profile's instance section gives no usable protocol
#define CFGICA_RC_SYSTEM_MODE (-3065)    // not available while the session names a system only
#define CFGICA_RC_REMOTE_MODE (-3066)    // not available in remote mode
#define CFGICA_RC_IMPORT_INCOMPLETE 3070  // a warning: %1 steps of a profile import failed (the diagnostic log names them)
#define CFGICA_RC_ENGINE (-3999)         // the sqlca holds the class library's or the engine's code

#ifdef __cplusplus
#include "kvtnumbers.h"
// The failure of a profile file's open (the layer's reason code) as the
// library answers it; the administration server's profile tasks answer the
// same.
inline int32_t cfgicaOpenFailure(int rc) {
    switch (rc) {
    case SQLO_NOT_FOUND:  // an open that creates finds no file only when its folder is missing
    case SQLO_PATH_NOT_FOUND: return CFGICA_RC_PATH_NOT_FOUND;
    case SQLO_ACCESS_DENIED: return CFGICA_RC_ACCESS_DENIED;
    case SQLO_NOT_OPENABLE:
    case SQLO_DEVICE_FULL: return CFGICA_RC_NOT_OPENABLE;  // a full disk is a file system that cannot take the file
    case SQLO_SHARING_VIOLATION: return CFGICA_RC_SHARING;
    default: return CFGICA_RC_FILE;
    }
}
#endif

// The modes of the session.
#define CFGICA_MODE_LOCAL 0   // through the configuration class library on this machine (code 64)
#define CFGICA_MODE_REMOTE 1  // through another system's administration server (code 76)
#define CFGICA_MODE_SYSTEM 2  // a system without an instance: the caches only (code 65)

// The function codes that the highest and the lowest code of the table are.
#define CFGICA_FIRST_CODE 0
#define CFGICA_LAST_CODE 232

#ifdef __cplusplus

// The data of code 79, the instance switch: the remote administration's
// user, password and address (kept for the forwarded requests in remote
// mode) and the target instance.
struct cfgSwitchRequest {
    char remoteUser[31];
    char remotePassword[19];
    char remoteAddress[256];
    cfgSysInst target;
};

// The data of code 57, the LDAP log-on: the bind name and its password.
struct cfgLdapLogon {
    char bindName[1001];
    char password[131];
};

// The data of codes 154, 13 and 156: the connection test that holds the
// connection, the bind object (listed as its cfgBindUtils part by code 154,
// bound by code 13) and the bind files that code 154 hands out (released
// with code 180 after their elements, or as a list of plain records).
struct cfgBindRequest {
    cfgCLItest* test;
    cfgbBind bind;
    cfgList<cfgBindFile>* files;
};

// The data of codes 47 and 150, the profile export: the file, the export
// kind (1: the switches below decide), the section switches, the aliases
// and database-manager values of a kind-1 export, and the local APPC and
// NetBIOS values to write.
struct cfgExportRequest {
    char* profileName;
    uint8_t reserved1[12];
    uint32_t exportKind;
    int32_t reserved2;
    uint8_t extraSwitch1;
    uint8_t dbmConfig;
    uint8_t dataSources;
    uint8_t localAppc;
    uint8_t localNetbios;
    uint8_t databases;
    uint8_t databaseNodes;
    uint8_t nodes;
    uint8_t adminNodes;
    uint8_t extraSwitch2;
    uint8_t registryLocal;
    uint8_t registryGlobal;
    uint8_t instance;
    uint8_t commonCli;
    cfgList<cfgString>* aliasList;
    cfgList<cfgDBMCFG>* dbmParms;
    char luName[9];
    char luNetId[9];
    char cpName[9];
    char xidBlock[9];
    char xidNumber[9];
    uint8_t defaultLu;
    uint8_t quietMode;
    char netbiosName[9];
};

// The data of codes 107 and 147: what the profile that code 4 read holds:
// its type and section flags, one entry per database section and one node
// per instance section (null when there are none; released with codes 174
// and 169).
struct cfgProfileContents {
    int32_t profileType;
    uint8_t sectionFlags[14];
    cfgList<cfgAlias>* dbEntries;
    cfgList<cfgNode>* instanceNodes;
};
// The data of code 112: a database entry of code 107 to catalogue, where a
// profile of type 2 takes its node from (1 the instance section, 2 the node
// section, any other the node section when there is one), and the alias and
// comment to catalogue it under (empty: the entry's).
struct cfgProfileCatalogRequest {
    cfgAlias* entry;
    int32_t nodeSource;
    cfgString alias;
    cfgString comment;
};
// The data of code 146: the system to discover, then the variable that
// receives the database entries of its profile (released with code 174).
struct cfgDscvSysReq {
    cfgSys system;
    cfgList<cfgAlias>* result;
};
// The data of code 148: an instance name, a list of database entries and
// the variable that receives those of the instance (released with 174).
struct cfgDscvInstReq {
    char instance[9];
    cfgList<cfgAlias>* source;
    cfgList<cfgAlias>* result;
};
// The change records: a reference to the caller's current entry, then
// the replacement entry itself. The current entry must be the caller's own,
// never an element of a list that the session holds: the change removes the
// cached entry of that name before it reads the current entry again.
// cfgChgNode serves codes 63, 81, 192 and 194; cfgChgDB codes 72 and 229;
// cfgChgDCS code 45; cfgChgODBC codes 125 and 126.
struct cfgChgNode {
    cfgNode* current;
    cfgNode replacement;
};
struct cfgChgDB {
    cfgDB* current;
    cfgDB replacement;
};
struct cfgChgDCS {
    cfgDCS* current;
    cfgDCS replacement;
};
struct cfgChgODBC {
    cfgODBC* current;
    cfgODBC replacement;
};

// The data of codes 220 and 221: the pattern node, then the variable that
// receives the matching nodes (released with code 169).
struct cfgMatchNode {
    cfgNode pattern;
    cfgList<cfgNode>* result;
};

// The data of code 110: an instance of this machine, then the variable that
// receives its database directory. (Code 50 takes a cfgLocalDbDirRecord.)
struct cfgInstDbDirRecord {
    char instance[12];
    cfgList<cfgDB>* list;
};

// The data of codes 123 and 124: the data source sought, then the variable
// that receives a new entry of it (released with code 180), or null.
struct cfgGetODBC {
    cfgDsnName name;
    cfgODBC* entry;
};

// The connection of a database request: the alias, the user and password
// it connects with, and the database partition (-1: the catalogue's). The
// password is wiped when the record goes.
struct cfgDBConnectInfo {
    cfgString dbName;
    cfgString userID;
    cfgString userPW;
    int16_t nodeNumber = -1;

    cfgDBConnectInfo() = default;
    cfgDBConnectInfo(const cfgDBConnectInfo&) = default;
    cfgDBConnectInfo& operator=(const cfgDBConnectInfo&) = default;
    ~cfgDBConnectInfo() { explicit_bzero(const_cast<char*>(userPW.text()), static_cast<size_t>(userPW.length())); }

    int setDbName(const char* text) { return dbName.assign(text) ? 0 : -1; }
    int setUserID(const char* text) { return userID.assign(text) ? 0 : -1; }
    int setUserPW(const char* text) { return userPW.assign(text) ? 0 : -1; }
};

// The data of codes 203, 205, 209, 226, 230 and 232: the variable that
// receives the database's parameters (released with code 175 or 208), then
// the connection (codes 206 and 227 use the variable alone).
struct cfgDbcListRequest {
    cfgList<cfgDBCCFG>* result = nullptr;
    cfgDBConnectInfo connection;
};

// The data of codes 204 (the connection's alias alone) and 228: the
// parameter to write and the database's connection.
struct cfgDbcParmChange {
    cfgDBCCFG parameter;
    cfgDBConnectInfo connection;
};

// The data of codes 151 and 207: the parameter, and the block that
// receives what the parameter table says of it.
struct cfgDbmInfoRequest {
    cfgDBMCFG parameter;
    cfgDBMinfo info;
};
struct cfgDbcInfoRequest {
    cfgDBCCFG parameter;
    cfgDBCinfo info;
};

// The data of code 69: a registry variable and its scope (7 the instance's,
// 8 the global, 9 the user's profile).
struct cfgRegVarRequest {
    char name[257];
    char value[257];
    int32_t scope;
};

// The data of code 70: the variable's old name, then the new variable.
struct cfgRegVarRename {
    const char* oldName;
    cfgRegVarRequest variable;
};

// The data of codes 105 and 106: the caller's current data source (its
// own, never an element of a list the session holds), then the
// replacement.
struct cfgChgCli {
    cfgCliDsn* current;
    cfgCliDsn replacement;
};

// The data of codes 108 and 109: the data source sought (by its name), then
// the variable that receives a copy of it (released with code 179), or null.
struct cfgGetCliReq {
    cfgDsn dsn;
    cfgCliDsn* result;
};

// The data of codes 185 and 186: the cached data source, a member not
// read, the optimisation set (a group of "kvtcli.opt"), and the record
// flag (not 0: the data source's text takes the set's name).
struct cfgOptCliReq {
    const char* dsnName;
    void* reserved;
    const char* setName;
    int32_t recordFlag;
};

#endif  // __cplusplus
