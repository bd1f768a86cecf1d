// The session of the configuration library (libcfgassist.so): everything
// that outlives one cfgica call, one record per process, made by code 0 and
// released by code 1. Its fields lie in this order; texts are
// NUL-terminated and their width counts the NUL. The object slots hold the
// lists and settings that load requests read; the session owns them and
// releases them, in the order they are declared, when it ends. C++ only.
#pragma once

#include <stdint.h>

#include "cfglist.h"
#include "cfgprofile.h"
#include "cfgprotocols.h"
#include "cfgrecords.h"
#include "cfgsettings.h"

// The sizes of the two text areas that every call hands out.
#define CFG_MESSAGE_BUFFER_SIZE 1024
#define CFG_HELP_AREA_SIZE 11000

// The positions of the protocol flags.
enum : int {
    CFG_LOCAL_TCPIP = 0,
    CFG_LOCAL_NETBIOS = 1,
    CFG_LOCAL_IPXSPX = 2,
    CFG_LOCAL_NPIPE = 3,
    CFG_LOCAL_APPC = 4,
};

struct cfgSession {
    // 1 while the matching settings slot holds settings read successfully.
    uint8_t localProtocols[5];
    // The remote administration's user, password and address (code 79).
    char remoteUser[31];
    char remotePassword[19];
    char remoteAddress[256];
    // The function code of the call in progress.
    int32_t currentCode;
    char localSystemName[22];
    char currentSystemName[22];
    // The instance the session works on; empty when it names a system only.
    char instanceName[9];
    // The installation path followed by the bin folder.
    char binDirectory[256];
    char installPath[256];
    char instancePath[256];
    // The database manager's node type (a 16-bit value).
    uint32_t nodeType;
    // The bind message file of the instance folder, set by the first connect.
    char bindMessageFile[256];
    int32_t connectMode;  // CFGICA_MODE_*
    uint8_t odbcInstalled;
    // 1 when the install lists a server product (8, 16 or 1).
    uint8_t serverInstalled;
    // The message buffer (messageBufferSize bytes, 1024 unless a bind
    // enlarged it) and the help area (CFG_HELP_AREA_SIZE bytes): memory of
    // the layer's memory service, owned by the session.
    char* messageBuffer;
    int32_t messageBufferSize;
    char* helpArea;
    char ldapBindName[1001];
    char ldapPassword[131];

    // The object slots, in their release order.
    cfgList<cfgDBMCFG>* dbmConfigList;
    cfgList<cfgDBCCFG>* dbConfigList;
    cfgList<cfgODBC>* systemOdbcList;
    cfgList<cfgODBC>* userOdbcList;
    cfgList<cfgCliDsn>* systemCliList;
    cfgList<cfgCliDsn>* userCliList;
    cfgIProfile* profile;
    cfgList<cfgInst>* instanceList;
    cfgList<cfgSys>* systemList;
    cfgList<cfgDB>* dbDirList;
    cfgList<cfgDCS>* dcsList;
    cfgList<cfgNode>* nodeDirList;
    cfgList<cfgNode>* adminNodeDirList;
    cfgList<cfgReg>* userRegList;      // scope 9
    cfgList<cfgReg>* instanceRegList;  // scope 7
    cfgList<cfgReg>* globalRegList;    // scope 8
    cfgbTCPIP* localTcpip;
    cfgbNETBIOS* localNetbios;
    cfgbIPXSPX* localIpxspx;
    cfgbNPIPE* localNpipe;
    cfgbAPPC* localAppc;

    // Not the product's: the alias of the database whose parameters
    // dbConfigList holds (codes 209 and 232), so that a change of another
    // database's parameter never lands in that list.
    char dbConfigAlias[9];
};
