// The server configuration functions of the configuration class library
// (libkvtcfg.so): each carries its request to the administration server
// that the attach record names (cfgClient) and answers the server's
// result, with its message texts in `message` and `help`. The records are
// the library's own; those that task 51 carries begin with a tag, by which
// the client and the server tell them apart. C++ only.
#pragma once

#include <stdint.h>

#include "cfglist.h"
#include "cfgprofile.h"
#include "cfgrecords.h"
#include "cfgtests.h"

#ifdef __cplusplus

struct sqlca;

// The tags of the records that task 51 carries.
enum : int32_t {
    CFG_TAG_SPM_REQUEST = 1,  // a cfgsUpdSPMParms: read the SPM parameters
    CFG_TAG_SPM_PARMS = 2,    // a cfgsSPMParms: write them
    CFG_TAG_REG_CHANGE = 3,   // a cfgChgRegVar: change the instance's KVTCOMM
};

// The sync point manager's parameters of an instance's database manager
// configuration (SPM_NAME, SPM_LOG_FILE_SZ, SPM_MAX_RESYNC, SPM_LOG_PATH).
struct cfgsSPMParms : cfgAllocated<cfgsSPMParms> {
    int32_t tag = CFG_TAG_SPM_PARMS;
    char name[10] = {};
    int32_t logFileSize = 0;
    int32_t maxResync = 0;
    char logPath[256] = {};
    CFG_TEXT_FORM
};

// Codes 51 and 52: the instance, a flag (1: the request names the
// instance), and the parameters read or to write.
struct cfgsUpdSPMParms : cfgAllocated<cfgsUpdSPMParms> {
    int32_t tag = CFG_TAG_SPM_REQUEST;
    char instanceName[9] = {};
    uint8_t flag = 0;
    cfgsSPMParms parms;
};

// Code 29: what the server says of its instance: the host, the TCP/IP
// service (SVCENAME) and its port, the protocols (KVTCOMM) and discovery
// (DISCOVER, DISCOVER_COMM).
struct cfgServerValues : cfgAllocated<cfgServerValues> {
    char instanceName[9] = {};
    char hostName[256] = {};
    char serviceName[15] = {};
    char portNumber[6] = {};
    char protocols[257] = {};
    uint16_t discover = 0;
    char discoverComm[36] = {};
    CFG_TEXT_FORM
};

// Codes 42 and 43: the values to verify or to apply.
struct cfgsUpdServerValues : cfgAllocated<cfgsUpdServerValues> {
    char instanceName[9] = {};
    char serviceName[15] = {};
    char portNumber[6] = {};
    char protocols[257] = {};
    uint16_t discover = 0;
    char discoverComm[36] = {};
    CFG_TEXT_FORM
};

// Code 19: the instance whose profile the server generates (the attach
// record's profile text), the file that receives it (empty: none), and
// the profile's text.
struct cfgsGenProfile : cfgAllocated<cfgsGenProfile> {
    char instance[9] = {};
    char fileName[256] = {};
    cfgString profile;
};

// Code 55: the connection tests (a list of the kind code 94 tests).
struct cfgTestCliConnectList {
    cfgList<cfgCLItest>* tests = nullptr;
};

// Code 35: the current variable (its value not used), the new one, and
// the registry level (7, the instance's).
struct cfgChgRegVar : cfgAllocated<cfgChgRegVar> {
    int32_t tag = CFG_TAG_REG_CHANGE;
    cfgReg* current = nullptr;
    cfgReg replacement;
    int32_t level = 0;
};

int cfgGetSPMParms(int task, cfgsUpdSPMParms* request, const cfgAttachDasInfo* attach, cfgString* message,
                   cfgString* help, struct sqlca* ca);
int cfgUpdSPMParms(int task, cfgsSPMParms* parms, const cfgAttachDasInfo* attach, cfgString* message,
                   cfgString* help, struct sqlca* ca);
int cfgGetServerValues(int task, cfgServerValues* values, const cfgAttachDasInfo* attach, cfgString* message,
                       cfgString* help, struct sqlca* ca);
int cfgUpdServerVerify(int task, cfgsUpdServerValues* values, const cfgAttachDasInfo* attach, cfgString* message,
                       cfgString* help, struct sqlca* ca);
int cfgUpdServerApply(int task, cfgsUpdServerValues* values, const cfgAttachDasInfo* attach, cfgString* message,
                      cfgString* help, struct sqlca* ca);
// Writes the profile also to the request's file (0600) when it names one.
int cfgGenerateProfile(int task, cfgsGenProfile* request, const cfgAttachDasInfo* attach, cfgString* message,
                       cfgString* help, struct sqlca* ca);
int cfgUpdateKVTCOMM(int task, cfgChgRegVar* change, const cfgAttachDasInfo* attach, cfgString* message,
                     cfgString* help, struct sqlca* ca);
int cfgTestConnect(int task, cfgTestCliConnectList* tests, const cfgAttachDasInfo* attach, cfgString* message,
                   cfgString* help, struct sqlca* ca);

#endif  // __cplusplus
