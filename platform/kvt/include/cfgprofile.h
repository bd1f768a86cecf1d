// The configuration class library's profiles, discovery and remote
// administration (libkvtcfg.so).
//
// A profile is an INI file of sections named "KIND", "KIND>part2" or
// "KIND>part2:part3" (cfgGroup); cfgIProfile reads one and tells its type
// and which kinds of sections it holds, by the positions of the section
// flags (CFG_SECTION_*). Discovery lists the systems of the instance's
// cfg/systems.ini ("[SYSTEM]" sections with a "HostName" key) and asks a
// system's administration server for its profile through cfgClient. C++ only.
#pragma once

#include <stdint.h>

#include "cfgcodes.h"
#include "cfglist.h"
#include "cfgrecords.h"
#include "cfgsettings.h"
#include "cfgprotocols.h"

#ifdef __cplusplus

struct sqlca;

// The positions of the section flags, one per section kind.
enum : int {
    CFG_SECTION_EXTRA = 0,  // "FILE_DESCRIPTION"
    CFG_SECTION_DBM_CONFIG = 1,
    CFG_SECTION_CLI_ODBC = 2,
    CFG_SECTION_LOCAL_APPC = 3,
    CFG_SECTION_LOCAL_NETBIOS = 4,
    CFG_SECTION_DB = 5,
    CFG_SECTION_DB_NODE = 6,  // node sections written per database
    CFG_SECTION_NODE = 7,
    CFG_SECTION_ADMINNODE = 8,
    CFG_SECTION_ADMINST = 9,
    CFG_SECTION_REGISTRY_LOCAL = 10,
    CFG_SECTION_REGISTRY_GLOBAL = 11,
    CFG_SECTION_INST = 12,
    CFG_SECTION_COMMON_ODBC = 13,
    CFG_SECTION_KINDS = 14,
};

// The "FILE_CONTENT" of an exported profile (type 1; any other is type 2).
#define CFG_EXPORT_CONTENT "KVT TOV Exported Data Sources"

// A selection of section kinds (or, in a read profile, their presence):
// the export kind, then one byte per kind.
struct cfgProfiled : cfgAllocated<cfgProfiled> {
    int32_t kind = 0;
    uint8_t flags[CFG_SECTION_KINDS] = {};
    CFG_TEXT_FORM
};

// A profile as an export or import request names it: the file, its name at
// a remote system, the export kind and selection, the aliases and the
// database-manager parameters to export (owned, released with the
// profile), and the local APPC and NetBIOS values.
class cfgProfile : public cfgAllocated<cfgProfile> {
public:
    cfgString name;
    cfgString remoteName;
    int32_t exportKind = 0;
    cfgProfiled selection;
    cfgList<cfgString>* aliasList = nullptr;
    cfgList<cfgDBMCFG>* dbmParms = nullptr;
    cfgAPPCData appc;
    cfgNETBData netbios;

    cfgProfile() = default;
    cfgProfile(const cfgProfile&) = delete;
    cfgProfile& operator=(const cfgProfile&) = delete;
    ~cfgProfile();

    int setName(const char* text) { return name.assign(text) ? 0 : -1; }
    int setRemoteName(const char* text) { return remoteName.assign(text) ? 0 : -1; }
    CFG_TEXT_FORM
};

// A profile read from its file: its name, its type (0 new, 1 an export of
// this library, 2 any other), the section flags and the file's sections.
class cfgIProfile : public cfgAllocated<cfgIProfile> {
public:
    char name[256] = {};
    int32_t type = 0;
    uint8_t flags[CFG_SECTION_KINDS] = {};
    cfgINIfile ini;

    cfgIProfile() = default;
    ~cfgIProfile();

    // 0, or -1 (the name kept) for a null, empty or over-long name.
    int setName(const char* text);
    // Sets the type and the flags from the sections read.
    void fillItems();
    // The full names of the sections of a kind ("DB", "INST", ...; without
    // regard to case), in file order; the profile owns the list. Null when
    // there is none or memory runs out.
    cfgList<cfgString>* getShortGroupNameList(const char* kind);

private:
    cfgList<cfgString>* m_dbNames = nullptr;
    cfgList<cfgString>* m_instNames = nullptr;
    cfgList<cfgString>* m_otherNames = nullptr;
};

// The attach record of a forwarded request: who and where.
struct cfgAttachDasInfo {
    char profile[9];  // code 19: the instance whose profile is generated
    char user[31];
    char password[19];
    char reserved2[110];
    char instance[9];
    char address[58];
};

extern "C" {

// The systems that discovery knows: the sections of the instance's
// cfg/systems.ini; none when the file is not there.
int cfgReadDiscoveredSystems(cfgList<cfgSys>** list, struct sqlca* ca);

// Discovers one system (request kind 1) through its administration node
// `node` or its host `host`: asks its administration server for its profile
// (task 19) and writes it to a new file of the instance's tmp/ folder
// (0600), whose name (at most 254 characters) goes into `result` (255
// bytes). Answers cfgClient's code when the server cannot be reached.
int cfgDiscoverSystem(int kind, const char* node, const char* host, char* result, struct sqlca* ca);

}  // extern "C"

// Carries a task and its data to the administration server that the
// attach record names (cfgremote.h), with the server's message and help
// texts: the server's result with the sqlca untouched, or
// SQLE_RC_COMM_ERROR (the host and the system's error text) when the
// server cannot be reached or its reply is malformed.
int cfgClient(int task, void* data, const cfgAttachDasInfo* attach, cfgString* message, cfgString* help,
              struct sqlca* ca);

#endif  // __cplusplus
