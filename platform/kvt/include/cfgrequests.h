// The request records of the configuration library's function codes that
// travel to an administration server: the class library converts them to
// and from their text forms (cfgClient, the administration server's
// tasks). C++ only.
#pragma once

#include <stdint.h>
#include <string.h>

#include "cfglist.h"
#include "cfgprofile.h"
#include "cfgrecords.h"
#include "cfgsettings.h"

#ifdef __cplusplus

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
