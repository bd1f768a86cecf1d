// The configuration class library's records (libkvtcfg.so): directory
// entries with their protocol details, registry variables, configuration
// parameters, systems, instances and profile entries. Records are plain
// structures whose fields lie in the order given, at their natural
// alignment; text fields are NUL-terminated and their width counts the NUL.
// Setters copy the text they are given, cut to the field's width on a UTF-8
// character boundary (null sets the empty text), and answer 0. Every record
// comes from the library's allocator (cfglist.h). C++ only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "cfglist.h"
#include "sqle.h"

#ifdef __cplusplus

struct sqlca;

extern "C" {

// Copies `text` into a field of `width` bytes, cut on a character boundary
// and NUL-terminated (`text` may lie in the field itself); null writes the
// empty text. Answers 0.
int cfgSetText(char* field, size_t width, const char* text);

}  // extern "C"

// The protocol codes of a node entry; each selects its detail record.
enum : uint8_t {
    CFG_PROTOCOL_LU = 0,
    CFG_PROTOCOL_NETBIOS = 1,
    CFG_PROTOCOL_APPN = 2,
    CFG_PROTOCOL_TCPIP = 3,
    CFG_PROTOCOL_CPIC = 4,
    CFG_PROTOCOL_IPXSPX = 5,
    CFG_PROTOCOL_LOCAL = 6,
    CFG_PROTOCOL_NPIPE = 7,
    CFG_PROTOCOL_NONE = 153,
};

// The directory kinds of the node directory calls.
enum : int { CFG_NODE_DIRECTORY = 0, CFG_ADMIN_NODE_DIRECTORY = 1 };

// The node type of an entry of the administration node directory.
#define CFG_ADMIN_NODE_TYPE '7'

#define CFG_TEXT_SETTER(setter, field) \
    int setter(const char* text) { return cfgSetText(field, sizeof field, text); }

// Protocol details.
struct cfgLU : cfgAllocated<cfgLU> {
    char localLuName[9] = {};
    char partnerLuName[9] = {};
    char mode[9] = {};
    CFG_TEXT_SETTER(setLocalLuName, localLuName)
    CFG_TEXT_SETTER(setPartnerLuName, partnerLuName)
    CFG_TEXT_SETTER(setMode, mode)
};

struct cfgNETBIOS : cfgAllocated<cfgNETBIOS> {
    uint16_t adapter = 0xFFFF;
    char nname[9] = {};
    int setAdapter(uint16_t number) { adapter = number; return 0; }
    CFG_TEXT_SETTER(setNname, nname)
};

struct cfgAPPN : cfgAllocated<cfgAPPN> {
    char networkId[9] = {};
    char partnerLuName[9] = {};
    char localLuName[9] = {};
    char tpName[65] = {};
    char mode[9] = {};
    uint16_t security = 0;
    char lanAddress[13] = {};
    char chgpwdLuName[9] = {};
    CFG_TEXT_SETTER(setNetworkId, networkId)
    CFG_TEXT_SETTER(setPartnerLuName, partnerLuName)
    CFG_TEXT_SETTER(setLocalLuName, localLuName)
    CFG_TEXT_SETTER(setTpName, tpName)
    CFG_TEXT_SETTER(setMode, mode)
    int setSecurity(uint16_t value) { security = value; return 0; }
    CFG_TEXT_SETTER(setLanAddress, lanAddress)
    CFG_TEXT_SETTER(setChgpwdLuName, chgpwdLuName)
};

struct cfgTCPIP : cfgAllocated<cfgTCPIP> {
    char hostName[256] = {};
    char serviceName[16] = {};
    uint16_t security = 0;  // non-zero: the connection goes through SOCKS
    CFG_TEXT_SETTER(setHostName, hostName)
    CFG_TEXT_SETTER(setServiceName, serviceName)
    int setSocksSecurity(uint16_t value) { security = value; return 0; }
};

struct cfgCPIC : cfgAllocated<cfgCPIC> {
    char symDestName[9] = {};
    uint16_t security = 0;
    CFG_TEXT_SETTER(setSymDestName, symDestName)
    int setSecurity(uint16_t value) { security = value; return 0; }
};

struct cfgIPXSPX : cfgAllocated<cfgIPXSPX> {
    char fileServer[49] = {};
    char objectName[49] = {};
    CFG_TEXT_SETTER(setFileServer, fileServer)
    CFG_TEXT_SETTER(setObjectName, objectName)
};

struct cfgLOCAL : cfgAllocated<cfgLOCAL> {
    char instanceName[9] = {};
    CFG_TEXT_SETTER(setInstanceName, instanceName)
};

struct cfgNPIPE : cfgAllocated<cfgNPIPE> {
    char computerName[16] = {};
    char instanceName[9] = {};
    CFG_TEXT_SETTER(setComputerName, computerName)
    CFG_TEXT_SETTER(setInstanceName, instanceName)
};

// A node entry of the node or the administration node directory. It owns
// its detail records: the one that its protocol code selects, and any other
// a caller gave it; releasing the entry releases them all.
class cfgNode : public cfgAllocated<cfgNode> {
public:
    char name[9] = {};
    char comment[31] = {};
    uint8_t protocol = CFG_PROTOCOL_NONE;
    cfgLOCAL* local = nullptr;
    cfgNPIPE* npipe = nullptr;
    cfgTCPIP* tcpip = nullptr;
    cfgIPXSPX* ipxspx = nullptr;
    cfgNETBIOS* netbios = nullptr;
    cfgCPIC* cpic = nullptr;
    cfgLU* lu = nullptr;
    cfgAPPN* appn = nullptr;
    char remInstName[9] = {};
    char wkstnName[22] = {};
    uint16_t platform = 0;
    char nodeType = 'U';
    uint8_t ldap = 0;  // 1: registered through LDAP

    cfgNode() = default;
    // A copy has detail records of its own: a copy of every one the source
    // holds, and a new one for the source's protocol when the source holds
    // none. Assigning an entry to itself changes nothing.
    cfgNode(const cfgNode& other);
    cfgNode& operator=(const cfgNode& other);
    ~cfgNode();

    CFG_TEXT_SETTER(setName, name)
    CFG_TEXT_SETTER(setComment, comment)
    CFG_TEXT_SETTER(setRemInstName, remInstName)
    CFG_TEXT_SETTER(setWkstnName, wkstnName)
    int setPlatform(uint16_t code) { platform = code; return 0; }
    // The platform by its name (CFG_PLATFORM_NAMES, without regard to
    // case): 0, or -1 leaving the platform as it was for a name not known.
    int setPlatform(const char* name);
    // The name of the node's platform, and of a platform number; a number
    // without a name gives "UNKNOWN".
    const char* getPlatform() const { return getPlatform(platform); }
    static const char* getPlatform(uint16_t code);
    int setNodeType(char type) { nodeType = type; return 0; }

    // Sets the protocol code with a new detail record of its kind (none for
    // an unknown code), releasing the one held: 0, or -1 when memory runs
    // out (the node is left without a protocol).
    int setProtocol(uint8_t code);
    // Each sets its protocol and fills the new detail record: 0 or -1.
    int setLUInfo(const char* localLu, const char* partnerLu, const char* mode);
    int setNETBIOSInfo(uint16_t adapter, const char* nname);
    int setAPPNInfo(const char* networkId, const char* partnerLu, const char* localLu, const char* tpName,
                    const char* mode, uint16_t security, const char* lanAddress, const char* chgpwdLu);
    int setTCPIPInfo(const char* host, const char* service, uint16_t security);
    int setCPICInfo(const char* symDestName, uint16_t security);
    int setIPXSPXInfo(const char* fileServer, const char* objectName);
    int setLOCALInfo(const char* instance);
    int setNPIPEInfo(const char* instance, const char* computer);

    // Adds the entry to the node directory (CFG_NODE_DIRECTORY) or the
    // administration node directory of the current instance; there it is
    // kept with node type '7', as every entry of that directory is read. An
    // entry without a protocol (CFG_PROTOCOL_NONE) is refused with
    // SQLE_RC_PARAMETER_NOT_VALID naming "protocol", a TCP/IP entry without
    // a host likewise naming "hostName".
    int catalog(int kind, struct sqlca* ca) const;
    // Removes the entry of its name from the directory its node type names
    // ('7' the administration node directory).
    int uncatalog(struct sqlca* ca) const;
    // Non-zero when the entry matches the pattern: each non-empty text of
    // the pattern equals the entry's without regard to case, a trailing '*'
    // standing for any rest; a pattern with a protocol matches its protocol
    // only.
    int isMatch(const cfgNode& pattern) const;
    CFG_TEXT_FORM
};

// The field order and widths callers exchange the records by.
static_assert(offsetof(cfgNode, comment) == 9 && offsetof(cfgNode, protocol) == 40, "cfgNode: name, comment, protocol");
static_assert(offsetof(cfgNode, local) == 48 && offsetof(cfgNode, appn) == 48 + 7 * sizeof(void*),
              "cfgNode: the eight detail references");
static_assert(offsetof(cfgNode, remInstName) == 48 + 8 * sizeof(void*) &&
                  offsetof(cfgNode, platform) == offsetof(cfgNode, remInstName) + 32 &&
                  offsetof(cfgNode, ldap) == offsetof(cfgNode, platform) + 3,
              "cfgNode: instance, system, platform, node type, LDAP mark");

// One node name.
struct cfgNodeName : cfgAllocated<cfgNodeName> {
    char name[9] = {};
    CFG_TEXT_SETTER(setName, name)
    CFG_TEXT_FORM
};

// A database entry of the system database directory or of a local one.
class cfgDB : public cfgAllocated<cfgDB> {
public:
    char dbname[9] = {};
    char name[9] = {};  // the alias
    char path[13] = {};
    char intname[9] = {};
    char comment[31] = {};
    int16_t codepage = 0;
    char nodename[9] = {};
    char gwNodename[9] = {};
    char type = '0';
    char dbtype[21] = {};
    uint16_t authentication = 10;
    char principalname[1025] = {};
    int16_t catalogNodenum = -1;
    int16_t nodenum = -1;
    char glbdbname[256] = {};
    char ar[9] = {};
    char tdb[19] = {};
    char parm[513] = {};
    char dcscomment[31] = {};

    CFG_TEXT_SETTER(setDbname, dbname)
    CFG_TEXT_SETTER(setName, name)
    CFG_TEXT_SETTER(setPath, path)
    CFG_TEXT_SETTER(setIntname, intname)
    CFG_TEXT_SETTER(setComment, comment)
    int setCodepage(int16_t value) { codepage = value; return 0; }
    CFG_TEXT_SETTER(setNodename, nodename)
    CFG_TEXT_SETTER(setGWNodename, gwNodename)
    int setType(char value) { type = value; return 0; }
    // The entry type by its profile name: "INDIRECT" '0', "REMOTE" and
    // "DCS" '1', "LDAP" '4' (without regard to case): 0, or -1 leaving the
    // type for another name.
    int setType(const char* name);
    // The profile name of the entry type; a type '1' entry is "DCS" when
    // `dcs` (a DCS entry names its database), else "REMOTE".
    const char* getTypeName(bool dcs) const;
    CFG_TEXT_SETTER(setDbtype, dbtype)
    int setAuthentication(uint16_t value) { authentication = value; return 0; }
    // The authentication by its name (CFG_AUTHENTICATION_NAMES, without
    // regard to case): 0, or -1 leaving it as it was for a name not known.
    int setAuthentication(const char* name);
    // The name of the entry's authentication, and of an authentication
    // number; a number without a name gives "NOT_SPECIFIED".
    const char* getAuthentication() const { return getAuthentication(authentication); }
    static const char* getAuthentication(uint16_t code);
    CFG_TEXT_SETTER(setPrincipalname, principalname)
    int setCatalogNodenum(int16_t value) { catalogNodenum = value; return 0; }
    int setNodenum(int16_t value) { nodenum = value; return 0; }
    CFG_TEXT_SETTER(setGlbdbname, glbdbname)
    CFG_TEXT_SETTER(setAr, ar)
    CFG_TEXT_SETTER(setTdb, tdb)
    CFG_TEXT_SETTER(setParm, parm)
    CFG_TEXT_SETTER(setDcscomment, dcscomment)

    // Adds the entry to the current instance's system database directory,
    // and removes the entry of its alias from it.
    int catalog(struct sqlca* ca) const;
    int uncatalog(struct sqlca* ca) const;
    CFG_TEXT_FORM
};

static_assert(offsetof(cfgDB, codepage) == 72 && offsetof(cfgDB, type) == 92 && offsetof(cfgDB, authentication) == 114,
              "cfgDB: names, path, comment, code page, nodes, type, database type, authentication");
static_assert(offsetof(cfgDB, catalogNodenum) == 1142 && offsetof(cfgDB, glbdbname) == 1146 &&
                  offsetof(cfgDB, dcscomment) == 1943 && sizeof(cfgDB) == 1974,
              "cfgDB: principal, node numbers, global name, DCS fields");

// An entry of the DCS directory: the structure identifier (256, as the
// administration interface's DCS record has it), the release level and
// code page of the entry, a comment, the local database name, the target
// database, the application requester and its parameters. The code page
// is carried along; the directory keeps the release and the texts.
class cfgDCS : public cfgAllocated<cfgDCS> {
public:
    uint16_t structId = SQLE_DCS_STRUCT_ID;
    uint16_t release = 0;
    uint16_t codepage = 0;
    char comment[31] = {};
    char name[9] = {};
    char tdb[19] = {};
    char ar[9] = {};
    char parm[514] = {};

    CFG_TEXT_SETTER(setComment, comment)
    CFG_TEXT_SETTER(setName, name)
    CFG_TEXT_SETTER(setTdb, tdb)
    CFG_TEXT_SETTER(setAr, ar)
    CFG_TEXT_SETTER(setParm, parm)

    int catalog(struct sqlca* ca) const;
    int uncatalog(struct sqlca* ca) const;
    CFG_TEXT_FORM
};

static_assert(offsetof(cfgDCS, release) == 2 && offsetof(cfgDCS, codepage) == 4 && offsetof(cfgDCS, comment) == 6 &&
                  offsetof(cfgDCS, name) == 37 && offsetof(cfgDCS, tdb) == 46 && offsetof(cfgDCS, ar) == 65 &&
                  offsetof(cfgDCS, parm) == 74 && sizeof(cfgDCS) == 588,
              "cfgDCS: identifier, release, code page, comment, name, target, requester, parameters");

// One DCS entry name.
struct cfgDcsName : cfgAllocated<cfgDcsName> {
    char name[9] = {};
    CFG_TEXT_SETTER(setName, name)
    CFG_TEXT_FORM
};

// A profile registry variable.
struct cfgReg : cfgAllocated<cfgReg> {
    char name[257] = {};
    char value[257] = {};
    CFG_TEXT_SETTER(setName, name)
    CFG_TEXT_SETTER(setValue, value)
    CFG_TEXT_FORM
};

// A configuration parameter as text: its name, its value, a flag carried
// with it and, for the database manager's, the attach flag (non-zero: a
// change is written while attached to the instance).
struct cfgParm : cfgAllocated<cfgParm> {
    cfgString name;
    cfgString value;
    uint8_t flag = 0;
    uint8_t attachFlag = 0;
    int setName(const char* text) { return name.assign(text) ? 0 : -1; }
    int setValue(const char* text) { return value.assign(text) ? 0 : -1; }
};

static_assert(offsetof(cfgParm, name) == 0 && offsetof(cfgParm, value) == sizeof(cfgString) &&
                  offsetof(cfgParm, flag) == 2 * sizeof(cfgString) &&
                  offsetof(cfgParm, attachFlag) == 2 * sizeof(cfgString) + 1,
              "cfgDBMCFG, cfgDBCCFG: name, value, flag, attach flag");

// A database-manager parameter and a database parameter; getToken is the
// parameter's token, -1 for a name that the configuration does not know.
struct cfgDBMCFG : cfgParm {
    int32_t getToken() const;
    CFG_TEXT_FORM
};
struct cfgDBCCFG : cfgParm {
    int32_t getToken() const;
    CFG_TEXT_FORM
};

// What the parameter table says of one parameter: its keyword and token,
// its type ("U16", "S16", "S32", "S64", "FLOAT", "TEXT" or "LIST"), its
// range (the longest text of a TEXT, the most codes of a LIST), the names
// its values may be written as, its default, what it is for, and whether
// it can be updated.
struct cfgParmInfo : cfgAllocated<cfgParmInfo> {
    char name[33] = {};
    int32_t token = -1;
    char type[8] = {};
    int64_t minimum = 0;
    int64_t maximum = 0;
    char valueNames[257] = {};
    char defaultValue[257] = {};
    char description[257] = {};
    uint8_t updatable = 0;
};

// Fill the block from the table: 0, or the reason code of an unknown token.
struct cfgDBMinfo : cfgParmInfo {
    int readDBMInfo(int32_t token);
    CFG_TEXT_FORM
};
struct cfgDBCinfo : cfgParmInfo {
    int readDBInfo(int32_t token);
    CFG_TEXT_FORM
};

// A system (computer) by name and host name.
struct cfgSys : cfgAllocated<cfgSys> {
    char name[22] = {};
    char hostName[256] = {};
    CFG_TEXT_SETTER(setName, name)
    CFG_TEXT_SETTER(setHostName, hostName)
};

// An instance of this machine.
struct cfgInst : cfgAllocated<cfgInst> {
    char name[9] = {};
    CFG_TEXT_SETTER(setName, name)
    CFG_TEXT_FORM
};

// The system and instance a process works on, with the instance's folder.
class cfgSysInst : public cfgAllocated<cfgSysInst> {
public:
    char systemName[22] = {};
    char instanceName[9] = {};
    char instancePath[256] = {};
    int32_t platformFamily = 0;

    CFG_TEXT_SETTER(setSystemName, systemName)
    CFG_TEXT_SETTER(setInstanceName, instanceName)

    // Fills the record with this machine's short host name, the current
    // instance (KVTINSTANCE) and its folder.
    int getCurrentSysInst(struct sqlca* ca);
    // Makes the record's instance the process's current one, so that the
    // instance's name and paths and every later call follow it; an instance
    // that does not exist changes nothing.
    int switchToInstance(struct sqlca* ca);
    CFG_TEXT_FORM
};

static_assert(offsetof(cfgSysInst, instanceName) == 22 && offsetof(cfgSysInst, instancePath) == 31 &&
                  offsetof(cfgSysInst, platformFamily) == 288,
              "cfgSysInst: system, instance, path, platform family");

// One database section of a configuration profile.
struct cfgAlias : cfgAllocated<cfgAlias> {
    cfgString alias;
    cfgString dbName;
    cfgString targetDb;
    char location = 0;
    cfgString systemName;
    cfgString instance;
    cfgString comment;
    cfgString nodeName;
    uint8_t hasDataSource = 0;
    cfgString dataSource;
    int32_t dataSourceType = 1;
    cfgString dbSection;
    cfgString nodeSection;
    cfgString instSection;
    cfgString odbcSection;

    // The location by its profile name: "INDIRECT" '0', "REMOTE" '1',
    // "DCS" 'D' (without regard to case): 0, or -1 leaving it for another
    // name. getLocation gives the name back (empty for another location).
    int setLocation(const char* name);
    const char* getLocation() const;
};

static_assert(offsetof(cfgAlias, alias) == 0 && offsetof(cfgAlias, location) == 3 * sizeof(cfgString) &&
                  offsetof(cfgAlias, hasDataSource) == offsetof(cfgAlias, nodeName) + sizeof(cfgString) &&
                  offsetof(cfgAlias, odbcSection) + sizeof(cfgString) == sizeof(cfgAlias),
              "cfgAlias: the fifteen members in order");

// An instance of an imported profile and the node catalogued for it.
struct cfgInstNode : cfgAllocated<cfgInstNode> {
    char instName[9] = {};
    char nodeName[9] = {};
    // Stores an instance name: 0; 12 for null and 11 for a name of more
    // than 8 characters, both leaving the field as it was.
    int setInstName(const char* text);
    int setInstance(const char* text) { return setInstName(text); }
};

#undef CFG_TEXT_SETTER

#endif  // __cplusplus
