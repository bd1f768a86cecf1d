// The configuration class library's local protocol settings
// (libkvtcfg.so): TCP/IP over the services file (the file that
// win::servicesFilePath names) and the instance's SVCENAME, NetBIOS (not on
// this platform: its settings are only named and saved), named pipes,
// IPX/SPX and APPC (records of values kept in the instance's settings, so
// that a profile export and import carry them). The calls that take an
// instance and a bin folder read the instance named (the current one when
// null or empty); the bin folder is taken for the callers' sake. C++ only.
#pragma once

#include <stdint.h>

#include "cfgcodes.h"
#include "cfglist.h"
#include "cfgrecords.h"

#ifdef __cplusplus

struct sqlca;

#define CFG_TEXT_SETTER(setter, field) \
    int setter(const char* text) { return cfgSetText(field, sizeof field, text); }

// TCP/IP: the host, the service name, its port and the host's IPv4 address.
class cfgbTCPIP : public cfgAllocated<cfgbTCPIP> {
public:
    char hostName[256] = {};
    char serviceName[15] = {};
    char portNumber[6] = {};
    char ipAddress[17] = {};

    CFG_TEXT_SETTER(setHostName, hostName)
    CFG_TEXT_SETTER(setServiceName, serviceName)
    CFG_TEXT_SETTER(setPortNumber, portNumber)
    CFG_TEXT_SETTER(setIpAddress, ipAddress)

    // The instance's settings: this machine's host name, and SVCENAME as
    // the service name (or the port, when it is a number) with its port
    // from the services file. 0, or the code of reading the configuration.
    int query(const char* instance, const char* bin);
    // 0 when the services file can take the entry "service port/tcp": it
    // is there as described, or neither the name nor the port is taken;
    // CFG_RC_SERVICE_CONFLICT when another entry holds one of them.
    int verifyServicesEntry(const char* instance, const char* bin);
    // Adds the entry: CFG_RC_SERVICE_EXISTS (nothing written) when the
    // file has it already.
    int addServicesEntry(const char* instance, const char* bin);
    // Removes every line of the service: CFG_RC_SERVICE_NOT_FOUND when there
    // is none.
    int deleteServicesEntry(const char* instance, const char* bin);
    // The port of the service name, or of the number the name is:
    // CFG_RC_SERVICE_NOT_FOUND when the file has no entry of the name.
    int getPortNumber(const char* instance, const char* bin);
    // The host name's first IPv4 address: CFG_RC_HOST_NOT_FOUND.
    int getIpAddress(const char* instance, const char* bin);
    // The defaults: this host, service "kvtc_<instance>" on port 50000.
    int cfgGetDefaultTcpip(const char* instance, const char* bin);
    CFG_TEXT_FORM
};

// The NetBIOS name table of the machine's other instances: records of a
// workstation name and the next filled record (null in the last).
struct caProIf_dbm_cfg_t {
    char nname[200];
    caProIf_dbm_cfg_t* next;
};

// NetBIOS: the adapter, the hardware address and the workstation name.
class cfgbNETBIOS : public cfgAllocated<cfgbNETBIOS> {
public:
    uint16_t adapter = 0xFFFF;
    char hardwareAddr[13] = {};
    char nname[9] = {};

    int setAdapter(uint16_t number) { adapter = number; return 0; }
    CFG_TEXT_SETTER(setHardwareAddr, hardwareAddr)
    CFG_TEXT_SETTER(setNname, nname)

    // NetBIOS does not exist on this platform: CFG_RC_NOT_AVAILABLE, the
    // object unchanged.
    int getNetbValue(const char* instance, const char* bin);
    // 0 when the workstation name is 1 to 8 letters and digits that no
    // record of the table holds (without regard to case), else
    // CFG_RC_NNAME_NOT_VALID.
    int verifyNetbios(const char* instance, const char* bin, const caProIf_dbm_cfg_t* table);
    // Makes a workstation name from this host's name (its first letters and
    // digits, upper-cased, at most 8), ended by a number where the table
    // holds it already: 0, or CFG_RC_NNAME_NOT_VALID when none is free.
    int genNetbios(const char* instance, const char* bin, const caProIf_dbm_cfg_t* table);
    // Saves the workstation name as the instance's NNAME parameter; the
    // scratch arguments are taken for the callers' sake.
    int saveLocalNetbios(cfgDBMCFG* scratch, char* scratchText, struct sqlca* ca);
    // The defaults: adapter 0 and a generated workstation name.
    int cfgGetDefaultNetbios(const char* instance, const char* bin);
    CFG_TEXT_FORM
};

// Named pipes: this computer and the instance.
class cfgbNPIPE : public cfgAllocated<cfgbNPIPE> {
public:
    char computerName[16] = {};
    char instanceName[9] = {};
    CFG_TEXT_SETTER(setComputerName, computerName)
    CFG_TEXT_SETTER(setInstanceName, instanceName)
    // This machine's short host name and the current instance.
    int query(struct sqlca* ca);
    CFG_TEXT_FORM
};

// IPX/SPX: the file server, the object name and the address, kept in the
// instance's registry variables KVT_IPX_FILESERVER and KVT_IPX_OBJECTNAME.
class cfgbIPXSPX : public cfgAllocated<cfgbIPXSPX> {
public:
    char fileServer[49] = {};
    char objectName[49] = {};
    char ipxAddress[28] = {};
    CFG_TEXT_SETTER(setFileServer, fileServer)
    CFG_TEXT_SETTER(setObjectName, objectName)
    CFG_TEXT_SETTER(setIpxAddress, ipxAddress)
    int query(struct sqlca* ca);
    int save(struct sqlca* ca) const;
    CFG_TEXT_FORM
};

// This machine's local APPC values, as a profile carries them.
struct cfgAPPCData : cfgAllocated<cfgAPPCData> {
    char luName[9] = {};
    char luNetId[9] = {};
    char cpName[9] = {};
    char xidBlock[9] = {};
    char xidNumber[9] = {};
    uint8_t defaultLu = 0;
    uint8_t quietMode = 0;
    CFG_TEXT_FORM
};

// This machine's NetBIOS name, as a profile carries it.
struct cfgNETBData : cfgAllocated<cfgNETBData> {
    char netbiosName[9] = {};
    CFG_TEXT_FORM
};

// APPC: a plain record (copied and freed as a block) of a node's
// connection values and this machine's local values. The local values are
// kept in the instance's registry variables KVT_APPC_* (a profile export
// and import carry them); the connection values have no store here, as
// there is no APPC stack.
class cfgbAPPC : public cfgAllocated<cfgbAPPC> {
public:
    uint8_t reqType = 0;
    char symDestName[9] = {};
    uint16_t security = 0;
    char serverHwAddr[13] = {};
    char serverHostName[256] = {};
    char serverLUNetId[9] = {};
    char serverLUName[9] = {};
    char serverCPNetId[9] = {};
    char serverCPName[9] = {};
    char mode[9] = {};
    char sessionLimit[6] = {};
    char maxrusize[6] = {};
    char tpName[65] = {};
    uint8_t tpNameHex = 0;
    uint8_t runQuietMode = 0;
    uint8_t defaultLLU = 0;
    char localXIDBLK[9] = {};
    char localXIDNUM[9] = {};
    char localCPNetId[9] = {};
    char localCPName[9] = {};
    char localLUNetId[9] = {};
    char localLUName[10] = {};
    char localAdptAddr[13] = {};
    // The link stations and the modes, names both: not filled here (there is
    // no APPC stack); a record that holds them owns them, and its owner
    // releases them before the record itself.
    cfgList<cfgString>* linkList = nullptr;
    cfgList<cfgString>* modeList = nullptr;
    int32_t linkType = 0;
    int32_t reserved = 0;

    int setReqType(uint8_t type) { reqType = type; return 0; }
    CFG_TEXT_SETTER(setSymDestName, symDestName)
    int setSecurity(uint16_t value) { security = value; return 0; }
    CFG_TEXT_SETTER(setServerHwAddr, serverHwAddr)
    CFG_TEXT_SETTER(setServerHostName, serverHostName)
    CFG_TEXT_SETTER(setServerLUNetId, serverLUNetId)
    CFG_TEXT_SETTER(setServerLUName, serverLUName)
    CFG_TEXT_SETTER(setServerCPNetId, serverCPNetId)
    CFG_TEXT_SETTER(setServerCPName, serverCPName)
    CFG_TEXT_SETTER(setMode, mode)
    CFG_TEXT_SETTER(setSessionLimit, sessionLimit)
    CFG_TEXT_SETTER(setMaxrusize, maxrusize)
    CFG_TEXT_SETTER(setTPName, tpName)
    int setTPName_Hex(uint8_t value) { tpNameHex = value; return 0; }
    int setRunAPPCInQuietMode(uint8_t value) { runQuietMode = value; return 0; }
    int setDefaultLLU(uint8_t value) { defaultLLU = value; return 0; }
    CFG_TEXT_SETTER(setLocalXIDBLK, localXIDBLK)
    CFG_TEXT_SETTER(setLocalXIDNUM, localXIDNUM)
    CFG_TEXT_SETTER(setLocalCPNetId, localCPNetId)
    CFG_TEXT_SETTER(setLocalCPName, localCPName)
    CFG_TEXT_SETTER(setLocalLUNetId, localLUNetId)
    CFG_TEXT_SETTER(setLocalLUName, localLUName)
    CFG_TEXT_SETTER(setLocalAdptAddr, localAdptAddr)

    // The local values saved for the instance.
    int getAPPCValues(const char* instance, const char* bin);
    // Checks the lengths only: 0 when every text ends within its field (1:
    // the local values, 2: the connection values as well), else
    // SQLE_RC_PARAMETER_NOT_VALID's code.
    int verifyAPPCValues(int which) const;
    // The connection values have no store: CFG_RC_NOT_AVAILABLE.
    int saveAppcValues(const char* instance, const char* bin);
    // Saves the local values for the instance.
    int saveLocalAppc(const char* instance, const char* bin, char* scratchText);
    // The defaults: empty connection values, the local LU and control
    // point named after this host.
    int cfgGetDefaultAppc(const char* instance, const char* bin);
    CFG_TEXT_FORM
};

#undef CFG_TEXT_SETTER

#endif  // __cplusplus
